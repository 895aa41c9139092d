#include "CommandLine.h"

#include <utility>

namespace varnholt::tool {

const char* const kUsage =
    "usage: varnholt [-X METHOD] [-H 'Name: value']... [-d JSON|@FILE|@-]\n"
    "                [-i] [--fail] URL\n"
    "       varnholt --help | --version\n";

const char* const kOptions =
    "Sends one HTTP(S) request through the Varnholt library and writes the\n"
    "response body to stdout.\n"
    "\n"
    "  -X, --request METHOD  POST, GET or DELETE (default GET, or POST when\n"
    "                        -d is given)\n"
    "  -H, --header HEADER   a request header 'Name: value'; may be repeated,\n"
    "                        and of a name given twice the last value wins\n"
    "  -d, --data JSON       the request body, sent as application/json with\n"
    "                        POST; @FILE reads it from FILE, @- from stdin\n"
    "  -i, --include         write the status line 'HTTP CODE' to stdout\n"
    "                        before the body\n"
    "  -f, --fail            exit with 22 when the status is 4xx or 5xx\n"
    "  -h, --help            show this text\n"
    "  -V, --version         show the version\n"
    "\n"
    "The status code also goes to stderr as a line 'status: CODE'.\n"
    "\n"
    "Exit status:\n"
    "  0   a response arrived (with --fail: a status below 400)\n"
    "  1   the exchange failed; the failure text is on stderr\n"
    "  2   usage error\n"
    "  3   the body could not be read from FILE or stdin, or the response\n"
    "      could not be written to stdout\n"
    "  22  --fail was given and the status is 4xx or 5xx\n";

namespace {

enum class Option {
  kMethod,
  kHeader,
  kData,
  kInclude,
  kFail,
  kHelp,
  kVersion,
};

struct OptionName {
  const char* shortName;
  const char* longName;
  Option option;
  bool takesValue;
};

const OptionName _optionNames[] = {
    {"-X", "--request", Option::kMethod, true},
    {"-H", "--header", Option::kHeader, true},
    {"-d", "--data", Option::kData, true},
    {"-i", "--include", Option::kInclude, false},
    {"-f", "--fail", Option::kFail, false},
    {"-h", "--help", Option::kHelp, false},
    {"-V", "--version", Option::kVersion, false},
};

const OptionName& FindOption(const std::string& argument) {
  for (const OptionName& name : _optionNames) {
    if (argument == name.shortName || argument == name.longName) return name;
  }
  throw UsageError("unknown option " + argument);
}

// Splits "Name: value" at the first colon; blanks right after it are dropped.
std::pair<std::string, std::string> ParseHeader(const std::string& line) {
  const std::string::size_type colon = line.find(':');
  if (colon == std::string::npos || colon == 0) {
    throw UsageError("a header must look like 'Name: value': " + line);
  }
  std::string::size_type valueStart = colon + 1;
  while (valueStart < line.size() &&
         (line[valueStart] == ' ' || line[valueStart] == '\t')) {
    ++valueStart;
  }
  return {line.substr(0, colon), line.substr(valueStart)};
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine commandLine;
  bool methodGiven = false;
  bool urlGiven = false;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (urlGiven) throw UsageError("only one URL may be given");
      commandLine.url = argument;
      urlGiven = true;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionName& name = FindOption(argument);
    std::string value;
    if (name.takesValue) {
      if (index + 1 >= argc) {
        throw UsageError("option " + argument + " needs a value");
      }
      value = argv[++index];
    }
    switch (name.option) {
      case Option::kMethod:
        commandLine.method = value;
        methodGiven = true;
        break;
      case Option::kHeader: {
        std::pair<std::string, std::string> header = ParseHeader(value);
        commandLine.headers[header.first] = std::move(header.second);
        break;
      }
      case Option::kData:
        if (commandLine.bodyGiven) {
          throw UsageError("only one -d may be given");
        }
        commandLine.bodySource = value;
        commandLine.bodyGiven = true;
        break;
      case Option::kInclude:
        commandLine.includeStatus = true;
        break;
      case Option::kFail:
        commandLine.failOnHttpError = true;
        break;
      case Option::kHelp:
        commandLine.action = Action::kShowHelp;
        return commandLine;
      case Option::kVersion:
        commandLine.action = Action::kShowVersion;
        return commandLine;
    }
  }
  if (!urlGiven) throw UsageError("a URL is required");
  if (!methodGiven) {
    commandLine.method = commandLine.bodyGiven ? "POST" : "GET";
  }
  return commandLine;
}

}  // namespace varnholt::tool

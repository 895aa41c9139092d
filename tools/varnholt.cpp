// varnholt: one HTTP(S) exchange from the command line through the library.
//
//   varnholt [-X METHOD] [-H 'Name: value']... [-d JSON] URL
//
// The response body goes to stdout unchanged, the status code to stderr as a
// line "status: CODE". Exit status: 0 when a response arrived, whatever its
// status code; 1 when the exchange failed (the failure text goes to stderr);
// 2 for a usage error.

#include <Varnholt.h>

#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr int kExitResponse = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const _usageLine =
    "usage: varnholt [-X METHOD] [-H 'Name: value']... [-d JSON] URL\n";

const char* const _usageDetails =
    "  -X METHOD  POST, GET or DELETE (default GET, or POST when -d is given)\n"
    "  -H HEADER  a request header 'Name: value'; may be repeated, and when a\n"
    "             name is given twice the last value wins\n"
    "  -d JSON    the request body, sent as application/json with POST\n"
    "  -h         show this text\n"
    "The response body is written to stdout, \"status: CODE\" to stderr.\n"
    "Exit status: 0 when a response arrived (any status code), 1 when the\n"
    "exchange failed, 2 for a usage error.\n";

struct CommandLine {
  bool helpWanted = false;
  std::string method;
  std::string url;
  std::map<std::string, std::string> headers;
  std::string body;
};

class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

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

CommandLine ParseArguments(int argc, char** argv) {
  CommandLine commandLine;
  bool methodGiven = false;
  bool bodyGiven = false;
  bool urlGiven = false;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const bool isOption =
        !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      if (urlGiven) throw UsageError("only one URL may be given");
      commandLine.url = argument;
      urlGiven = true;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      commandLine.helpWanted = true;
      return commandLine;
    }
    if (argument != "-X" && argument != "-H" && argument != "-d") {
      throw UsageError("unknown option " + argument);
    }
    if (index + 1 >= argc) {
      throw UsageError("option " + argument + " needs a value");
    }
    const std::string value = argv[++index];
    if (argument == "-X") {
      commandLine.method = value;
      methodGiven = true;
    } else if (argument == "-H") {
      std::pair<std::string, std::string> header = ParseHeader(value);
      commandLine.headers[header.first] = header.second;
    } else {
      commandLine.body = value;
      bodyGiven = true;
    }
  }
  if (!urlGiven) throw UsageError("a URL is required");
  if (!methodGiven) commandLine.method = bodyGiven ? "POST" : "GET";
  return commandLine;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine;
  try {
    commandLine = ParseArguments(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "varnholt: " << error.text() << '\n'
              << _usageLine << "(varnholt -h explains the options)\n";
    return kExitUsage;
  }
  if (commandLine.helpWanted) {
    std::cout << _usageLine << _usageDetails;
    return kExitResponse;
  }
  std::pair<int, std::string> reply;
  try {
    reply = Varnholt::doHttpRequestResponse(
        commandLine.method, commandLine.url, commandLine.headers,
        commandLine.body);
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return kExitFailure;
  }
  std::cerr << "status: " << reply.first << '\n';
  std::cout << reply.second << std::flush;
  if (!std::cout) {
    std::cerr << "varnholt: could not write the response body\n";
    return kExitFailure;
  }
  return kExitResponse;
}

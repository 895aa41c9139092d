#include "CommandLine.h"

#include <getopt.h>

#include <cctype>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "Base64.h"

namespace varnholt::tool {

const char* const kUsage =
    "usage: varnholt [-X METHOD] [-H 'Name: value']... [-d DATA|--json DATA]\n"
    "                [-A AGENT] [-u USER:PASSWORD] [-isSfLv] [--compressed]\n"
    "                [--fail-with-body] [-o FILE] [-w FORMAT] [--cacert FILE]\n"
    "                [-x PROXY] [--noproxy LIST] URL\n"
    "       varnholt --help | --version\n";

namespace {

// What --help says after the options.
constexpr char kHelpNotes[] =
    "Unless -s is given, the status code goes to stderr as a line\n"
    "'status: CODE'. The library converts the text it sends and receives\n"
    "(see TEXT in varnholt(1)): a body is written as the locale's text, not\n"
    "byte for byte. On Windows, --cacert, -x and --noproxy are refused: the\n"
    "library uses the system's trust store and proxy settings there.\n"
    "\n"
    "Exit status (EXIT STATUS in varnholt(1) says more):\n"
    "  0   a response arrived (with --fail or --fail-with-body: a status\n"
    "      below 400)\n"
    "  1   the exchange failed; the failure text is on stderr\n"
    "  2   usage error\n"
    "  3   the body could not be read from FILE or stdin\n"
    "  22  --fail or --fail-with-body was given and the status is 400 or\n"
    "      more\n"
    "  23  the response could not be written (to FILE or stdout, e.g. a\n"
    "      closed pipe)\n";

// Reads an -H argument in curl's forms: "Name: value", split at the first
// colon with the blanks right after it dropped, and "Name;" for a header with
// an empty value. curl takes "Name:" (nothing after the colon) as removing
// the header, which the library cannot do: that is refused, not sent empty.
std::pair<std::string, std::string> ParseHeader(const std::string& line) {
  const std::string::size_type colon = line.find(':');
  if (colon == std::string::npos) {
    const std::string::size_type semicolon = line.find(';');
    if (semicolon != 0 && semicolon != std::string::npos &&
        line.find_first_not_of(" \t", semicolon + 1) == std::string::npos) {
      return {line.substr(0, semicolon), ""};
    }
  }
  if (colon == std::string::npos || colon == 0) {
    throw UsageError(
        "a header must look like 'Name: value', or 'Name;' for an empty "
        "value: " +
        line);
  }
  const std::string name = line.substr(0, colon);
  const std::string::size_type valueStart =
      line.find_first_not_of(" \t", colon + 1);
  if (valueStart == std::string::npos) {
    throw UsageError("-H '" + name +
                     ":' removes a header in curl, which the library cannot "
                     "do; -H '" +
                     name + ";' sends it with an empty value");
  }
  return {name, line.substr(valueStart)};
}

bool SameName(const std::string& one, const std::string& other) {
  if (one.size() != other.size()) return false;
  for (std::size_t i = 0; i < one.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(one[i])) !=
        std::tolower(static_cast<unsigned char>(other[i]))) {
      return false;
    }
  }
  return true;
}

// Adds a header of an option (-A, -u, --json) unless -H gave one of that
// name, which wins as it does in curl.
void AddUnlessGiven(std::map<std::string, std::string>& headers,
                    const std::string& name, const std::string& value) {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) return;
  }
  headers[name] = value;
}

void RefuseOnWindows([[maybe_unused]] const char* option,
                     [[maybe_unused]] const char* reason) {
#if defined(_WIN32)
  throw UsageError(std::string(option) +
                   " is not available on Windows: " + reason);
#endif
}

// What the options have said so far; the checks between options come when
// all are read.
struct Reading {
  CommandLine commandLine;
  std::optional<std::string> userAgent;
  std::optional<std::string> user;
  // The option that gave the body, for the texts of usage errors.
  std::string bodyOption;
  bool json = false;
  bool failGiven = false;
  bool failWithBodyGiven = false;
  bool outputGiven = false;
  bool methodGiven = false;
};

// What an option does with its value ("" for an option without one).
using Apply = void (*)(Reading& reading, const std::string& value);

// One option of the tool: its names, its value's name in --help (nullptr
// for an option without a value), its --help text, and what it sets.
struct Option {
  char shortName;  // '\0' for a long option alone
  const char* longName;
  const char* valueName;
  const char* help;
  Apply apply;
};

// -d and its kin. `verbatim` (--data-raw) takes the value as the body even
// where it starts with '@'.
void ReadBody(Reading& reading, const std::string& value, const char* option,
              bool json, bool verbatim) {
  if (reading.commandLine.bodyGiven) {
    throw UsageError(
        "only one -d, --data-binary, --data-raw or --json may be given");
  }
  reading.commandLine.bodySource = value;
  reading.commandLine.bodyGiven = true;
  reading.commandLine.bodyVerbatim = verbatim;
  reading.bodyOption = option;
  reading.json = json;
}

bool IsMethod(const std::string& value) {
  return value == "POST" || value == "GET" || value == "DELETE";
}

// The options, in the order --help lists them, under two headings: those
// of the request, then, from -o on, those of the output.
const Option _options[] = {
    {'X', "request", "METHOD",
     "POST, GET or DELETE, in capitals (default GET, or POST with a body); "
     "GET and DELETE take no body",
     [](Reading& reading, const std::string& value) {
       if (!IsMethod(value)) {
         throw UsageError(
             "-X must be POST, GET or DELETE, in capitals (the library knows "
             "no other method): " +
             value);
       }
       reading.commandLine.method = value;
       reading.methodGiven = true;
     }},
    {'H', "header", "HEADER",
     "a request header 'Name: value', or 'Name;' for an empty value; may be "
     "repeated, of a name given twice the last value wins, and it replaces "
     "the header of -A, -u or --json",
     [](Reading& reading, const std::string& value) {
       std::pair<std::string, std::string> header = ParseHeader(value);
       reading.commandLine.headers[header.first] = std::move(header.second);
     }},
    {'d', "data", "DATA",
     "the request body, sent with POST as application/json; @FILE reads it "
     "from FILE, @- from stdin",
     [](Reading& reading, const std::string& value) {
       ReadBody(reading, value, "-d", false, false);
     }},
    {'\0', "data-binary", "DATA", "the same as -d",
     [](Reading& reading, const std::string& value) {
       ReadBody(reading, value, "--data-binary", false, false);
     }},
    {'\0', "data-raw", "DATA", "the same as -d, but @ is not special",
     [](Reading& reading, const std::string& value) {
       ReadBody(reading, value, "--data-raw", false, true);
     }},
    {'\0', "json", "DATA",
     "the same as -d, and the header Accept: application/json",
     [](Reading& reading, const std::string& value) {
       ReadBody(reading, value, "--json", true, false);
     }},
    {'A', "user-agent", "AGENT", "the User-Agent header",
     [](Reading& reading, const std::string& value) {
       reading.userAgent = value;
     }},
    {'u', "user", "USER:PASSWORD",
     "the header Authorization: Basic (Base64 of USER:PASSWORD)",
     [](Reading& reading, const std::string& value) {
       if (value.find(':') == std::string::npos) {
         throw UsageError(
             "-u needs USER:PASSWORD (the tool does not ask for a password)");
       }
       reading.user = value;
     }},
    {'\0', "cacert", "FILE",
     "trust the CA certificates in FILE (sets SSL_CERT_FILE for the call)",
     [](Reading& reading, const std::string& value) {
       RefuseOnWindows("--cacert", "the library uses the system's trust store");
       if (value.empty()) throw UsageError("--cacert needs a file name");
       reading.commandLine.caCertFile = value;
     }},
    {'x', "proxy", "URL",
     "send through this proxy, or through none if '' (sets http_proxy and "
     "https_proxy for the call)",
     [](Reading& reading, const std::string& value) {
       RefuseOnWindows("-x", "the library uses the system's proxy settings");
       reading.commandLine.proxy = value;
     }},
    {'\0', "noproxy", "LIST",
     "hosts to reach without a proxy, comma-separated, '*' for all (sets "
     "no_proxy for the call)",
     [](Reading& reading, const std::string& value) {
       RefuseOnWindows("--noproxy",
                       "the library uses the system's proxy settings");
       reading.commandLine.noProxy = value;
     }},
    {'L', "location", nullptr,
     "follow redirects, as the library always does (accepted for curl's "
     "sake)",
     [](Reading& /*reading*/, const std::string& /*value*/) {}},
    {'\0', "compressed", nullptr,
     "ask for a compressed response and decode it, as the library always "
     "does (accepted for curl's sake)",
     [](Reading& /*reading*/, const std::string& /*value*/) {}},
    {'o', "output", "FILE", "write the response to FILE instead of stdout",
     [](Reading& reading, const std::string& value) {
       if (reading.outputGiven) throw UsageError("only one -o may be given");
       reading.commandLine.outputPath = value;
       reading.outputGiven = true;
     }},
    {'i', "include", nullptr,
     "write the status line 'HTTP CODE' before the body",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.includeStatus = true;
     }},
    {'w', "write-out", "FORMAT",
     "write FORMAT to stdout at the end, with %{http_code} (also "
     "%{response_code}), %{size_download}, %%, \\n, \\r, \\t and \\\\",
     [](Reading& reading, const std::string& value) {
       if (!value.empty() && value[0] == '@') {
         throw UsageError("-w @FILE is not supported; give the format itself");
       }
       try {
         reading.commandLine.writeOut = WriteOut::Parse(value);
       } catch (const WriteOutError& error) {
         throw UsageError(error.what());
       }
     }},
    {'s', "silent", nullptr,
     "write neither the status line nor failure texts to stderr",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.silent = true;
     }},
    {'S', "show-error", nullptr,
     "with -s: write the failure texts all the same",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.showError = true;
     }},
    {'f', "fail", nullptr,
     "when the status is 400 or more: write no body, exit with 22",
     [](Reading& reading, const std::string& /*value*/) {
       reading.failGiven = true;
     }},
    {'\0', "fail-with-body", nullptr,
     "when the status is 400 or more: write the body, exit with 22",
     [](Reading& reading, const std::string& /*value*/) {
       reading.failWithBodyGiven = true;
     }},
    {'v', "verbose", nullptr,
     "trace the call on stderr: what went out and came in, secrets "
     "redacted, no bodies (sets VARNHOLT_TRACE=1 for the call)",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.trace = true;
     }},
    {'h', "help", nullptr, "show this text",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.action = Action::kShowHelp;
     }},
    {'V', "version", nullptr,
     "show the version, and those of the libraries loaded under it",
     [](Reading& reading, const std::string& /*value*/) {
       reading.commandLine.action = Action::kShowVersion;
     }},
};

// The option that --help's output heading starts at.
constexpr char kFirstOutputOption[] = "output";

// getopt_long's value for the option at `index` of _options: its short
// name, or past every character for a long option alone.
int OptionValue(std::size_t index) {
  const char shortName = _options[index].shortName;
  return shortName != '\0' ? static_cast<unsigned char>(shortName)
                           : 256 + static_cast<int>(index);
}

// The index in _options of getopt_long's value, or -1 for '?' and others.
int OptionIndex(int value) {
  for (std::size_t index = 0; index < std::size(_options); ++index) {
    if (OptionValue(index) == value) return static_cast<int>(index);
  }
  return -1;
}

// getopt_long's tables, made from _options.
struct GetoptTables {
  std::string shortOptions;
  std::vector<struct option> longOptions;
};

// getopt_long returns ':' for an option without its value (the short
// options start with ':' for that) and '?' for any other mistake, and says
// nothing itself (opterr is 0): these texts are the tool's own, the same on
// every system, with no program path in them.
GetoptTables MakeGetoptTables() {
  GetoptTables tables;
  tables.shortOptions = ":";
  for (std::size_t index = 0; index < std::size(_options); ++index) {
    const Option& option = _options[index];
    if (option.shortName != '\0') {
      tables.shortOptions += option.shortName;
      if (option.valueName != nullptr) tables.shortOptions += ':';
    }
    tables.longOptions.push_back(
        {option.longName,
         option.valueName != nullptr ? required_argument : no_argument, nullptr,
         OptionValue(index)});
  }
  tables.longOptions.push_back({nullptr, 0, nullptr, 0});
  return tables;
}

// The name of an option as it was given: "-X" or "--request" (without an
// attached "=value"). `given` is the argument that holds it, `value` is
// getopt_long's optopt.
std::string GivenName(const char* given, int value) {
  const std::string_view text = given != nullptr ? given : "";
  if (text.substr(0, 2) == "--") {
    return std::string(text.substr(0, text.find('=')));
  }
  return std::string("-") + static_cast<char>(value);
}

// The text of getopt_long's ':' or '?' (see MakeGetoptTables). `given` is
// the argument it stopped at, for a long option; `value` its optopt: an
// unknown short option's character, else 0 or the value of the option that
// was given a value it does not take.
std::string GetoptMistake(int result, const char* given, int value) {
  const bool shortUnknown =
      result == '?' && value > 0 && value < 256 && OptionIndex(value) < 0;
  if (shortUnknown) {
    return std::string("unknown option -") + static_cast<char>(value);
  }
  const std::string name = GivenName(given, value);
  if (result == ':') return "option " + name + " needs a value";
  if (name.substr(0, 2) != "--") return "unknown option " + name;
  // A long name that is wrong, abbreviated ambiguously, or given a value.
  std::vector<std::string> candidates;
  for (const Option& option : _options) {
    const std::string longName = std::string("--") + option.longName;
    if (longName == name) return "option " + name + " takes no value";
    if (longName.compare(0, name.size(), name) == 0) {
      candidates.push_back(longName);
    }
  }
  if (candidates.size() == 1) {
    return "option " + candidates[0] + " takes no value";
  }
  if (candidates.empty()) return "unknown option " + name;
  std::string text = "option " + name + " is ambiguous:";
  for (const std::string& candidate : candidates) text += " " + candidate;
  return text;
}

// Appends `text` to `out`, its words wrapped into lines of at most kWidth
// columns that start at column kHelpColumn.
constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kWidth = 72;

void AppendWrapped(const std::string& text, std::size_t column,
                   std::string& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    if (column > kHelpColumn && column + 1 + length > kWidth) {
      out += '\n';
      out.append(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > kHelpColumn) {
      out += ' ';
      ++column;
    }
    out.append(text, start, length);
    column += length;
    start = end + 1;
  }
  out += '\n';
}

}  // namespace

std::string OptionsHelp() {
  std::string help =
      "Sends one HTTP(S) request through the Varnholt library and writes the\n"
      "response body to stdout. Short options may be combined (-sS) and take\n"
      "their value attached (-XPOST); long ones also as --name=value.\n"
      "\n"
      "The request:\n";
  for (const Option& option : _options) {
    if (std::string_view(option.longName) == kFirstOutputOption) {
      help += "\nThe output:\n";
    }
    std::string names = option.shortName != '\0'
                            ? std::string("  -") + option.shortName + ", --"
                            : std::string("      --");
    names += option.longName;
    if (option.valueName != nullptr) {
      names += ' ';
      names += option.valueName;
    }
    help += names;
    if (names.size() + 2 > kHelpColumn) {
      help += '\n';
      help.append(kHelpColumn, ' ');
    } else {
      help.append(kHelpColumn - names.size(), ' ');
    }
    AppendWrapped(option.help, kHelpColumn, help);
  }
  return help + "\n" + kHelpNotes;
}

std::vector<OptionNames> AllOptionNames() {
  std::vector<OptionNames> names;
  for (const Option& option : _options) {
    names.push_back({option.shortName, option.longName});
  }
  return names;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  Reading reading;
  const GetoptTables tables = MakeGetoptTables();

  // getopt may reorder the arguments (options first): it gets a copy. An
  // optind of 0 makes it start afresh, as glibc's and mingw-w64's getopt do.
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  opterr = 0;
  optind = 0;
  int value = 0;
  while (
      (value = getopt_long(argc, arguments.data(), tables.shortOptions.c_str(),
                           tables.longOptions.data(), nullptr)) != -1) {
    const int index = OptionIndex(value);
    if (index < 0) {
      throw UsageError(GetoptMistake(
          value, arguments[static_cast<std::size_t>(optind - 1)], optopt));
    }
    _options[index].apply(reading, optarg != nullptr ? optarg : "");
    // --help and --version end the reading.
    if (reading.commandLine.action != Action::kExchange) {
      return reading.commandLine;
    }
  }
  CommandLine& commandLine = reading.commandLine;

  if (optind >= argc) throw UsageError("a URL is required");
  if (argc - optind > 1) throw UsageError("only one URL may be given");
  commandLine.url = arguments[static_cast<std::size_t>(optind)];

  if (reading.failGiven && reading.failWithBodyGiven) {
    throw UsageError("--fail and --fail-with-body exclude each other");
  }
  if (reading.failGiven) commandLine.failMode = FailMode::kWithoutBody;
  if (reading.failWithBodyGiven) commandLine.failMode = FailMode::kWithBody;

  if (!reading.methodGiven) {
    commandLine.method = commandLine.bodyGiven ? "POST" : "GET";
  } else if (commandLine.bodyGiven &&
             (commandLine.method == "GET" || commandLine.method == "DELETE")) {
    throw UsageError(reading.bodyOption + " gives a body, which a " +
                     commandLine.method +
                     " request does not send; use -X POST or leave -X out");
  }

  if (reading.userAgent) {
    AddUnlessGiven(commandLine.headers, "User-Agent", *reading.userAgent);
  }
  if (reading.user) {
    AddUnlessGiven(commandLine.headers, "Authorization",
                   "Basic " + EncodeBase64(*reading.user));
  }
  if (reading.json) {
    AddUnlessGiven(commandLine.headers, "Accept", "application/json");
  }
  return commandLine;
}

}  // namespace varnholt::tool

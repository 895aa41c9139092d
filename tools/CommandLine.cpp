#include "CommandLine.h"

#include <getopt.h>

#include <cctype>
#include <utility>
#include <vector>

#include "Base64.h"

namespace varnholt::tool {

const char* const kUsage =
    "usage: varnholt [-X METHOD] [-H 'Name: value']... [-d DATA|--json DATA]\n"
    "                [-A AGENT] [-u USER:PASSWORD] [-isSf] [--fail-with-body]\n"
    "                [-o FILE] [-w FORMAT] [--cacert FILE] [-x PROXY]\n"
    "                [--noproxy LIST] URL\n"
    "       varnholt --help | --version\n";

const char* const kOptions =
    "Sends one HTTP(S) request through the Varnholt library and writes the\n"
    "response body to stdout. Short options may be combined (-sS) and take\n"
    "their value attached (-XPOST); long ones also as --name=value.\n"
    "\n"
    "The request:\n"
    "  -X, --request METHOD    POST, GET or DELETE (default GET, or POST with\n"
    "                          -d or --json); GET and DELETE take no body\n"
    "  -H, --header HEADER     a request header 'Name: value'; may be\n"
    "                          repeated, of a name given twice the last value\n"
    "                          wins, and it replaces the header of -A, -u or\n"
    "                          --json\n"
    "  -d, --data DATA         the request body, sent with POST as\n"
    "                          application/json; @FILE reads it from FILE,\n"
    "                          @- from stdin\n"
    "      --json DATA         the same, and the header\n"
    "                          Accept: application/json\n"
    "  -A, --user-agent AGENT  the User-Agent header\n"
    "  -u, --user USER:PASSWORD\n"
    "                          the header Authorization: Basic (Base64 of\n"
    "                          USER:PASSWORD)\n"
    "      --cacert FILE       trust the CA certificates in FILE (sets\n"
    "                          SSL_CERT_FILE for the call)\n"
    "  -x, --proxy URL         send through this proxy, or through none if ''\n"
    "                          (sets http_proxy and https_proxy for the call)\n"
    "      --noproxy LIST      hosts to reach without a proxy, comma-\n"
    "                          separated, '*' for all (sets no_proxy for the\n"
    "                          call)\n"
    "\n"
    "The output:\n"
    "  -o, --output FILE       write the response to FILE instead of stdout\n"
    "  -i, --include           write the status line 'HTTP CODE' before the\n"
    "                          body\n"
    "  -w, --write-out FORMAT  write FORMAT to stdout at the end, with\n"
    "                          %{http_code} (also %{response_code}),\n"
    "                          %{size_download}, %%, \\n, \\r, \\t and \\\\\n"
    "  -s, --silent            write neither the status line nor failure\n"
    "                          texts to stderr\n"
    "  -S, --show-error        with -s: write the failure texts all the same\n"
    "  -f, --fail              when the status is 400 or more: write no\n"
    "                          body, exit with 22\n"
    "      --fail-with-body    when the status is 400 or more: write the\n"
    "                          body, exit with 22\n"
    "  -h, --help              show this text\n"
    "  -V, --version           show the version\n"
    "\n"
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

namespace {

// The long options without a short form.
enum LongOnly : int {
  kJson = 256,
  kFailWithBody,
  kCaCert,
  kNoProxy,
};

constexpr char kShortOptions[] = "X:H:d:ifsSo:w:A:u:x:hV";

const struct option _longOptions[] = {
    {"request", required_argument, nullptr, 'X'},
    {"header", required_argument, nullptr, 'H'},
    {"data", required_argument, nullptr, 'd'},
    {"json", required_argument, nullptr, kJson},
    {"user-agent", required_argument, nullptr, 'A'},
    {"user", required_argument, nullptr, 'u'},
    {"cacert", required_argument, nullptr, kCaCert},
    {"proxy", required_argument, nullptr, 'x'},
    {"noproxy", required_argument, nullptr, kNoProxy},
    {"output", required_argument, nullptr, 'o'},
    {"include", no_argument, nullptr, 'i'},
    {"write-out", required_argument, nullptr, 'w'},
    {"silent", no_argument, nullptr, 's'},
    {"show-error", no_argument, nullptr, 'S'},
    {"fail", no_argument, nullptr, 'f'},
    {"fail-with-body", no_argument, nullptr, kFailWithBody},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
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

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  std::optional<std::string> userAgent;
  std::optional<std::string> user;
  bool json = false;
  bool failGiven = false;
  bool failWithBodyGiven = false;
  bool outputGiven = false;
  bool methodGiven = false;

  // getopt names the program after argv[0] in its messages, and may reorder
  // the arguments (options first): it gets a copy.
  static char programName[] = "varnholt";
  std::vector<char*> arguments(argv, argv + argc);
  if (!arguments.empty()) arguments[0] = programName;
  arguments.push_back(nullptr);
  opterr = 1;
  int option = 0;
  while ((option = getopt_long(argc, arguments.data(), kShortOptions,
                               _longOptions, nullptr)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    switch (option) {
      case 'X':
        commandLine.method = value;
        methodGiven = true;
        break;
      case 'H': {
        std::pair<std::string, std::string> header = ParseHeader(value);
        commandLine.headers[header.first] = std::move(header.second);
        break;
      }
      case 'd':
      case kJson:
        if (commandLine.bodyGiven) {
          throw UsageError("only one -d or --json may be given");
        }
        commandLine.bodySource = value;
        commandLine.bodyGiven = true;
        json = option == kJson;
        break;
      case 'A':
        userAgent = value;
        break;
      case 'u':
        if (value.find(':') == std::string::npos) {
          throw UsageError(
              "-u needs USER:PASSWORD (the tool does not ask for a password)");
        }
        user = value;
        break;
      case kCaCert:
        RefuseOnWindows("--cacert",
                        "the library uses the system's trust store");
        if (value.empty()) throw UsageError("--cacert needs a file name");
        commandLine.caCertFile = value;
        break;
      case 'x':
        RefuseOnWindows("-x", "the library uses the system's proxy settings");
        commandLine.proxy = value;
        break;
      case kNoProxy:
        RefuseOnWindows("--noproxy",
                        "the library uses the system's proxy settings");
        commandLine.noProxy = value;
        break;
      case 'o':
        if (outputGiven) throw UsageError("only one -o may be given");
        commandLine.outputPath = value;
        outputGiven = true;
        break;
      case 'i':
        commandLine.includeStatus = true;
        break;
      case 'w':
        if (!value.empty() && value[0] == '@') {
          throw UsageError("-w @FILE is not supported; give the format itself");
        }
        try {
          commandLine.writeOut = WriteOut::Parse(value);
        } catch (const WriteOutError& error) {
          throw UsageError(error.what());
        }
        break;
      case 's':
        commandLine.silent = true;
        break;
      case 'S':
        commandLine.showError = true;
        break;
      case 'f':
        failGiven = true;
        break;
      case kFailWithBody:
        failWithBodyGiven = true;
        break;
      case 'h':
        commandLine.action = Action::kShowHelp;
        return commandLine;
      case 'V':
        commandLine.action = Action::kShowVersion;
        return commandLine;
      default:  // '?': getopt has written why
        throw UsageError("");
    }
  }

  if (optind >= argc) throw UsageError("a URL is required");
  if (argc - optind > 1) throw UsageError("only one URL may be given");
  commandLine.url = arguments[static_cast<std::size_t>(optind)];

  if (failGiven && failWithBodyGiven) {
    throw UsageError("--fail and --fail-with-body exclude each other");
  }
  if (failGiven) commandLine.failMode = FailMode::kWithoutBody;
  if (failWithBodyGiven) commandLine.failMode = FailMode::kWithBody;

  if (!methodGiven) {
    commandLine.method = commandLine.bodyGiven ? "POST" : "GET";
  } else if (commandLine.bodyGiven &&
             (commandLine.method == "GET" || commandLine.method == "DELETE")) {
    throw UsageError(std::string(json ? "--json" : "-d") +
                     " gives a body, which a " + commandLine.method +
                     " request does not send; use -X POST or leave -X out");
  }

  if (userAgent) AddUnlessGiven(commandLine.headers, "User-Agent", *userAgent);
  if (user) {
    AddUnlessGiven(commandLine.headers, "Authorization",
                   "Basic " + EncodeBase64(*user));
  }
  if (json) {
    AddUnlessGiven(commandLine.headers, "Accept", "application/json");
  }
  return commandLine;
}

}  // namespace varnholt::tool

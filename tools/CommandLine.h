// The varnholt tool's command line: what to send, where, and how to report.

#ifndef VARNHOLT_TOOLS_COMMANDLINE_H_
#define VARNHOLT_TOOLS_COMMANDLINE_H_

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "WriteOut.h"

namespace varnholt::tool {

enum class Action { kExchange, kShowHelp, kShowVersion };

// What a status of 400 or more does: nothing special, --fail (no body,
// exit 22) or --fail-with-body (the body, exit 22).
enum class FailMode { kNever, kWithoutBody, kWithBody };

struct CommandLine {
  Action action = Action::kExchange;
  std::string method;
  std::string url;
  // The -H headers, and those of -A, -u and --json where no -H header has
  // the same name (in any case).
  std::map<std::string, std::string> headers;
  // The -d, --data-binary, --data-raw or --json argument as given: the body
  // itself, "@FILE" or "@-".
  std::string bodySource;
  bool bodyGiven = false;
  // --data-raw: bodySource is the body itself, a leading '@' included.
  bool bodyVerbatim = false;
  bool includeStatus = false;
  FailMode failMode = FailMode::kNever;
  bool silent = false;     // -s: no status line, no failure texts
  bool showError = false;  // -S: failure texts even with -s
  // -o: where the response goes; "-" (and no -o) is stdout.
  std::string outputPath = "-";
  std::optional<WriteOut> writeOut;
  // For the call's environment (CallEnvironment.h); unset when not given.
  std::optional<std::string> caCertFile;  // --cacert
  std::optional<std::string> proxy;       // -x
  std::optional<std::string> noProxy;     // --noproxy
  bool trace = false;                     // -v
};

// A command line that cannot be carried out; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1] with getopt_long, as getopt does: short options may
// be combined (-sS) and take their value attached (-XPOST) or as the next
// argument, long ones as --name=value or --name value, in any order with the
// URL, "--" ending the options. --help and --version end the reading, so
// they win over anything after them. Writes nothing: every mistake is a
// UsageError, getopt's own included. Uses getopt's global state, so no two
// threads may call it at once.
CommandLine ParseCommandLine(int argc, char** argv);

// The usage lines, for --help and usage errors.
extern const char* const kUsage;
// The rest of --help: every option, with its description, from the table of
// options in CommandLine.cpp, and the exit statuses.
std::string OptionsHelp();

// The names of every option: its short name ('\0' for none) and long name.
struct OptionNames {
  char shortName;
  const char* longName;
};
std::vector<OptionNames> AllOptionNames();

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_COMMANDLINE_H_

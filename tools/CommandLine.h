// The varnholt tool's command line: what to send, where, and how to report.

#ifndef VARNHOLT_TOOLS_COMMANDLINE_H_
#define VARNHOLT_TOOLS_COMMANDLINE_H_

#include <map>
#include <stdexcept>
#include <string>

namespace varnholt::tool {

enum class Action { kExchange, kShowHelp, kShowVersion };

struct CommandLine {
  Action action = Action::kExchange;
  std::string method;
  std::string url;
  std::map<std::string, std::string> headers;
  // The -d argument as given: the body itself, "@FILE" or "@-" (stdin).
  std::string bodySource;
  bool bodyGiven = false;
  bool includeStatus = false;
  bool failOnHttpError = false;
};

// A command line that cannot be carried out; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]. --help and --version end the reading, so they win
// over anything after them. Throws UsageError.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage line and the description of every option, for --help.
extern const char* const kUsage;
extern const char* const kOptions;

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_COMMANDLINE_H_

// The -w/--write-out format: text written to stdout after the transfer, as
// curl does, with the variables this tool can know.

#ifndef VARNHOLT_TOOLS_WRITEOUT_H_
#define VARNHOLT_TOOLS_WRITEOUT_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnholt::tool {

// A format that names an unknown variable; what() says which.
class WriteOutError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What the variables stand for once the transfer is over.
struct TransferFacts {
  int status = 0;                    // 0 when no response arrived
  std::size_t bodyBytesWritten = 0;  // the body as written to the output
};

class WriteOut {
 public:
  // Reads a format: %{http_code} and %{response_code} (the status, three
  // digits, 000 when no response arrived), %{size_download} (the body's
  // bytes written), %% (a percent sign), and the escapes \n, \r, \t and \\.
  // Anything else is copied as it is. Throws WriteOutError for %{NAME} with
  // another NAME.
  static WriteOut Parse(const std::string& format);

  std::string Render(const TransferFacts& facts) const;

 private:
  enum class Variable { kNone, kStatus, kSizeDownload };
  struct Piece {
    std::string text;  // copied when variable is kNone
    Variable variable = Variable::kNone;
  };
  std::vector<Piece> pieces_;
};

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_WRITEOUT_H_

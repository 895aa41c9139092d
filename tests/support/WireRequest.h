// An HTTP/1.1 request as it went over the wire, taken apart for assertions.

#ifndef VARNHOLT_TESTS_SUPPORT_WIREREQUEST_H_
#define VARNHOLT_TESTS_SUPPORT_WIREREQUEST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnholt_test {

struct WireRequest {
  std::string method;
  std::string target;
  std::string version;
  // Header lines in the order they were sent: the name as written and the
  // value without the optional white space around it.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body's payload (chunked framing removed).
  std::string body;
  bool chunked = false;

  // The values of every header line whose name equals `name`, ignoring
  // ASCII case, in wire order.
  std::vector<std::string> values(const std::string& name) const;
  // Whether any header line carries `name` (ignoring ASCII case).
  bool has(const std::string& name) const;
  // The value of the first header line whose name equals `name`, ignoring
  // ASCII case, if any.
  std::optional<std::string> header(const std::string& name) const;
};

// Takes apart one complete request; throws std::runtime_error when `raw` is
// not one.
WireRequest ParseWireRequest(const std::string& raw);

// The request that an echo page sent back, taken apart; an empty one when
// `echoed` is none, so that every expectation on its parts fails.
WireRequest ParseEcho(const std::string& echoed);

// The length of the first complete request at the start of `bytes` (head,
// and the body its Content-Length or chunked framing announces), or 0 when
// more bytes are needed.
std::size_t CompleteRequestLength(const std::string& bytes);

// Whether two names are equal ignoring ASCII case.
bool SameHeaderName(const std::string& left, const std::string& right);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_WIREREQUEST_H_

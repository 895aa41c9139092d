#ifndef VARNHOLT_PLATFORM_CALLTRACE_H_
#define VARNHOLT_PLATFORM_CALLTRACE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpRequest.h"
#include "platform/HttpUrl.h"
#include "platform/TraceSink.h"

namespace varnholt::platform {

// The trace of one call, written when the environment variable
// VARNHOLT_TRACE asks for it (TraceSink.h): the one output the library ever
// writes. Each line is written whole as it happens (TraceSink::write), and
// starts with "varnholt[PID:CALL] ", the process's id and the call's number
// in the process, so that the lines of calls on other threads, which may
// come between them, can be told apart. Then a mark: ">" for a header line
// that went out, "<" for one that came in, "*" for what the client says:
//
//   varnholt[4242:1] * GET https://alice:[redacted]@example.com/items
//   varnholt[4242:1] * connection: new, to 192.0.2.7 port 443
//   varnholt[4242:1] * TLS: TLSv1.3, cipher TLS_AES_256_GCM_SHA384, ...
//   varnholt[4242:1] > GET /items HTTP/1.1
//   varnholt[4242:1] > Authorization: Basic [redacted]
//   varnholt[4242:1] < HTTP/1.1 302 Found
//   varnholt[4242:1] < Location: /items/
//   varnholt[4242:1] * body: 0 bytes sent, 0 bytes received
//   varnholt[4242:1] * times: name lookup 0.412 ms, connect 1.032 ms, ...
//   varnholt[4242:1] * redirect 1: 302 to https://alice:[redacted]@...
//   ...
//   varnholt[4242:1] * returned: status 200, body 16 bytes
//
// No body is ever written, only its size. Secret header values and URL
// passwords are redacted (TraceRedaction.h), and the bytes of a line that
// are control characters (CR, LF, ESC, ...) are written as \xHH. Every
// operation is noexcept: a line that cannot be made or written is dropped,
// so that tracing never changes what a call does or throws.
class CallTrace {
 public:
  // The trace that VARNHOLT_TRACE asks for now, or nothing; its first line
  // says so where the file it names cannot be opened and the trace goes to
  // standard error instead.
  static std::optional<CallTrace> Requested() noexcept;

  // A request that is about to be sent: its method and URL.
  void hop(const HttpRequest& request) noexcept;
  // A redirect that is followed: the `count`th of the call, its status and
  // where it leads.
  void redirected(int count, long status, const HttpUrl& next) noexcept;
  // A header line (without its line end) that went out (the request line
  // first) or came in (the status line first).
  void sentHeaderLine(std::string_view line) noexcept;
  void receivedHeaderLine(std::string_view line) noexcept;
  // What the client says about the exchange, one line.
  void note(std::string_view text) noexcept;
  // The end of the call: what it returns, or the text it throws.
  void returned(int status, std::size_t bodyBytes) noexcept;
  void failed(std::string_view text) noexcept;

 private:
  explicit CallTrace(TraceSink sink) noexcept;
  void write(char mark, std::string_view text) noexcept;

  TraceSink sink_;
  std::string prefix_;
  bool sentSecretField_ = false;
  bool receivedSecretField_ = false;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_CALLTRACE_H_

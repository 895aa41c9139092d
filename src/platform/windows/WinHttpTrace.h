#ifndef VARNHOLT_PLATFORM_WINDOWS_WINHTTPTRACE_H_
#define VARNHOLT_PLATFORM_WINDOWS_WINHTTPTRACE_H_

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/CallTrace.h"

namespace varnholt::platform {

// What WinHTTP tells a call's trace about one request: its header block as
// WinHTTP sent it, the response's as it came, the size of the body read,
// and the times to the response's headers and to the end, measured here.
// WinHTTP does not say cheaply whether a connection was new or reused, nor
// the TLS version and cipher, nor the times of name lookup, connection and
// TLS handshake: those lines are left out.
class WinHttpTrace {
 public:
  // Traces one request into `trace`; does nothing where `trace` is
  // nullptr.
  explicit WinHttpTrace(CallTrace* trace) noexcept;
  // Writes the times, whether or not the request succeeded.
  ~WinHttpTrace();
  WinHttpTrace(const WinHttpTrace&) = delete;
  WinHttpTrace& operator=(const WinHttpTrace&) = delete;

  // Once the request has been sent: its header block.
  void sent(HINTERNET request) const noexcept;
  // Once the response's headers have arrived: their block.
  void received(HINTERNET request) noexcept;
  // The size of the body that was read.
  void bodyRead(std::size_t bytes) const noexcept;

 private:
  CallTrace* trace_;
  std::chrono::steady_clock::time_point start_;
  std::optional<std::chrono::steady_clock::duration> firstByte_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_WINHTTPTRACE_H_

#ifndef VARNHOLT_PLATFORM_WINDOWS_WINHTTPSESSION_H_
#define VARNHOLT_PLATFORM_WINDOWS_WINHTTPSESSION_H_

#include <windows.h>
#include <winhttp.h>

namespace varnholt::platform {

// A WinHTTP handle (connection or request), closed when it goes out of
// scope.
class WinHttpHandle {
 public:
  explicit WinHttpHandle(HINTERNET handle) noexcept : handle_(handle) {}
  ~WinHttpHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  HINTERNET get() const noexcept { return handle_; }

 private:
  HINTERNET handle_;
};

// The process-wide WinHTTP session, opened by the first call that needs it
// (never while the DLL loads) and kept until the process ends, so that
// WinHTTP pools connections across calls. Synchronous, with the system's
// proxy settings, TLS 1.2 and 1.3 allowed (TLS 1.2 alone where the system
// does not know 1.3), redirects and cookies left to the caller of WinHTTP.
// Safe to call from any thread. Throws PlatformException when WinHTTP cannot
// open a session; a later call tries again.
HINTERNET WinHttpSession();

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_WINHTTPSESSION_H_

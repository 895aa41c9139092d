#include "platform/windows/WinHttpSession.h"

#include "platform/PlatformException.h"
#include "platform/windows/SystemMessage.h"

namespace varnholt::platform {
namespace {

[[noreturn]] void ThrowSessionFailure(DWORD code) {
  throw PlatformError("WinHTTP could not open a session: " +
                      SystemMessage(code));
}

bool SetDword(HINTERNET handle, DWORD option, DWORD value) noexcept {
  return WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

HINTERNET OpenSession() {
  // The automatic proxy (WinHTTP's own settings, the user's settings and
  // WPAD) exists from Windows 8.1; older systems know only the default one.
  HINTERNET session =
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session == nullptr) ThrowSessionFailure(GetLastError());
  // A system without TLS 1.3 refuses its flag: TLS 1.2 alone is then allowed.
  if (!SetDword(session, WINHTTP_OPTION_SECURE_PROTOCOLS,
                WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 |
                    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) &&
      !SetDword(session, WINHTTP_OPTION_SECURE_PROTOCOLS,
                WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)) {
    const DWORD code = GetLastError();
    WinHttpCloseHandle(session);
    ThrowSessionFailure(code);
  }
  // Every request refuses redirects on its own as well (see HttpClient).
  if (!SetDword(session, WINHTTP_OPTION_REDIRECT_POLICY,
                WINHTTP_OPTION_REDIRECT_POLICY_NEVER)) {
    const DWORD code = GetLastError();
    WinHttpCloseHandle(session);
    ThrowSessionFailure(code);
  }
  return session;
}

}  // namespace

HINTERNET WinHttpSession() {
  // Initialised once, thread-safely, by the first caller; an exception
  // leaves it uninitialised for the next caller to try again. The handle is
  // deliberately never closed: closing it while the DLL unloads would call
  // into WinHTTP under the loader lock.
  static const HINTERNET session = OpenSession();
  return session;
}

}  // namespace varnholt::platform

/*
 * Converts an international host name to ASCII through UTF-16, the form IdnToAscii works on; a
 * name already in ASCII comes back unchanged.
 */
#include "platform/HostName.h"

#include <windows.h>

#include "platform/PlatformException.h"
#include "platform/Utf8.h"
#include "platform/windows/SystemMessage.h"
#include "platform/windows/Utf16.h"

namespace varnholt::platform {
namespace {

[[noreturn]] void ThrowInvalidName() {
  // Read first, before building the message can overwrite it.
  const DWORD code = GetLastError();
  // IdnToAscii reports every name it refuses as ERROR_INVALID_NAME, whose
  // system text speaks of file names.
  throw PlatformError(code == ERROR_INVALID_NAME
                          ? "The host name is not a valid international "
                            "domain name"
                          : SystemMessage(code));
}

}  // namespace

std::string AsciiHostName(const std::string& host) {
  if (IsAscii(host)) return host;
  const std::wstring wide = Utf8ToUtf16(host);
  const int size = static_cast<int>(wide.size());
  // With no buffer the call only measures. The explicit size leaves out the terminator, so length
  // counts none: "bücher.de", 9 units, needs 16 for "xn--bcher-kva.de".
  const int length = IdnToAscii(0, wide.data(), size, nullptr, 0);
  if (length <= 0) ThrowInvalidName();
  std::wstring ascii(static_cast<std::size_t>(length), L'\0');
  if (IdnToAscii(0, wide.data(), size, ascii.data(), length) != length) {
    ThrowInvalidName();
  }
  return std::move(Utf16ToUtf8(ascii)).takeUtf8();
}

}  // namespace varnholt::platform

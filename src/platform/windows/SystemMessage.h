#ifndef VARNHOLT_PLATFORM_WINDOWS_SYSTEMMESSAGE_H_
#define VARNHOLT_PLATFORM_WINDOWS_SYSTEMMESSAGE_H_

#include <string>

namespace varnholt::platform {

// The system's text for a Win32 or WinHTTP error code, as UTF-8 without the
// trailing line break. WinHTTP's codes (12000 to 12999) are looked up in
// winhttp.dll's message table, all others in the system's. Where the system
// has no text for the code, "Windows error CODE" or "WinHTTP error CODE".
std::string SystemMessage(unsigned long code);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_SYSTEMMESSAGE_H_

#ifndef VARNHOLT_PLATFORM_WINDOWS_UTF16_H_
#define VARNHOLT_PLATFORM_WINDOWS_UTF16_H_

#include <string>
#include <string_view>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// The Win32 API speaks UTF-16, the platform layer UTF-8 (UnicodeString):
// these convert at the edge between the two.

// UTF-16 of well-formed UTF-8 text.
std::wstring Utf8ToUtf16(std::string_view utf8);

// Text from UTF-16 code units; a surrogate without its partner becomes
// U+FFFD.
UnicodeString Utf16ToUtf8(std::wstring_view utf16);

// Text from UTF-16 or UTF-32 bytes of the given byte order. A trailing
// incomplete code unit, an unpaired surrogate and a UTF-32 value that is no
// Unicode scalar value each become U+FFFD.
UnicodeString DecodeUtf16Bytes(std::string_view bytes, bool bigEndian);
UnicodeString DecodeUtf32Bytes(std::string_view bytes, bool bigEndian);

// UTF-16 or UTF-32 bytes of the given byte order, without byte-order mark.
std::string EncodeUtf16Bytes(std::string_view utf8, bool bigEndian);
std::string EncodeUtf32Bytes(std::string_view utf8, bool bigEndian);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_UTF16_H_

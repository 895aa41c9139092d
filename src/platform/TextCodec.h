#ifndef VARNHOLT_PLATFORM_TEXTCODEC_H_
#define VARNHOLT_PLATFORM_TEXTCODEC_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// The platform's two text conversions between a byte encoding, named by an
// iconv codeset name such as "UTF-8" or "ISO-8859-1", and Unicode.

// Decodes bytes in codeset. Bytes that are not valid there become U+FFFD.
// Throws PlatformException when codeset is not supported.
UnicodeString MultiByteToUnicode(std::string bytes, const std::string& codeset);

// Encodes text in codeset. A character that codeset cannot represent exactly
// becomes "?": no transliteration, no best fit. Returns nothing when codeset
// is not supported or the encoder fails.
std::optional<std::string> UnicodeToMultiByte(UnicodeString text,
                                              const std::string& codeset);

// Whether codeset names UTF-8 (in either spelling iconv accepts).
bool IsUtf8Codeset(std::string_view codeset) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_TEXTCODEC_H_

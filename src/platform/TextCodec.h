#ifndef VARNHOLT_PLATFORM_TEXTCODEC_H_
#define VARNHOLT_PLATFORM_TEXTCODEC_H_

#include <optional>
#include <string>

#include "platform/TextEncoding.h"
#include "platform/UnicodeString.h"

namespace varnholt::platform {

// The platform's two text conversions between a byte encoding and Unicode.

// Decodes bytes in encoding. Bytes that are not valid there become U+FFFD.
// Throws PlatformException when the encoding is not supported.
UnicodeString MultiByteToUnicode(std::string bytes,
                                 const TextEncoding& encoding);

// Encodes text in encoding. A character that the encoding cannot represent
// exactly becomes "?": no transliteration, no best fit. Returns nothing when
// the encoding is not supported or the encoder fails.
std::optional<std::string> UnicodeToMultiByte(UnicodeString text,
                                              const TextEncoding& encoding);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_TEXTCODEC_H_

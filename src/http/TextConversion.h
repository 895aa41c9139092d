#ifndef VARNHOLT_HTTP_TEXTCONVERSION_H_
#define VARNHOLT_HTTP_TEXTCONVERSION_H_

#include <string>

#include "platform/UnicodeString.h"

namespace varnholt::http {

// Reads the caller's narrow text in the system's narrow encoding (see
// platform::SystemCodeset). The whole text is converted, NUL bytes included;
// bytes that are not valid in that encoding become U+FFFD.
platform::UnicodeString NarrowToUnicode(const std::string& narrow);

// Writes text as narrow text in the calling thread's narrow encoding (see
// platform::ThreadCodeset). A character that encoding cannot represent
// exactly becomes "?". Throws platform::PlatformException with the message
// kConversionFailureMessage when the conversion fails.
std::string UnicodeToNarrow(platform::UnicodeString text);

// The message of a failed conversion to narrow text.
extern const char* const kConversionFailureMessage;

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_TEXTCONVERSION_H_

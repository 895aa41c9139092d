#ifndef VARNHOLT_HTTP_TEXTCONVERSION_H_
#define VARNHOLT_HTTP_TEXTCONVERSION_H_

#include <string>

#include "platform/TextEncoding.h"
#include "platform/UnicodeString.h"

namespace varnholt::http {

// Reads the caller's narrow text in the system's narrow encoding (see
// platform::SystemEncoding), which it looks up once, when it is made: all the
// arguments of one call are read in the same encoding, and the environment
// is not searched again for each header.
class NarrowTextReader {
 public:
  NarrowTextReader();

  // The whole text is converted, NUL bytes included; bytes that are not
  // valid in the encoding become U+FFFD.
  platform::UnicodeString read(const std::string& narrow) const;

 private:
  platform::TextEncoding systemEncoding_;
};

// Writes text as narrow text in the calling thread's narrow encoding (see
// platform::ThreadEncoding). A character that encoding cannot represent
// exactly becomes "?". Throws platform::PlatformException with the message
// kConversionFailureMessage when the conversion fails.
std::string UnicodeToNarrow(platform::UnicodeString text);

// The message of a failed conversion to narrow text.
extern const char* const kConversionFailureMessage;

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_TEXTCONVERSION_H_

#ifndef VARNHOLT_HTTP_TEXTCONVERSION_H_
#define VARNHOLT_HTTP_TEXTCONVERSION_H_

#include <string>

#include "platform/TextEncoding.h"
#include "platform/UnicodeString.h"
#include "platform/UnicodeText.h"

namespace varnholt::http {

// The caller's narrow text for one call: read in the system's narrow
// encoding (see platform::SystemEncoding) and written in the calling
// thread's (see platform::ThreadEncoding). Both are looked up once, when it
// is made: all the texts of one call use the same encodings, and the
// environment is not searched again for each of them.
class NarrowText {
 public:
  NarrowText();

  // The whole text is converted, NUL bytes included; bytes that are not
  // valid in the encoding become U+FFFD.
  platform::UnicodeString read(std::string narrow) const;

  // The same text as read() gives, borrowed from `narrow` where that is
  // already valid UTF-8 in a UTF-8 encoding (no copy of a large body), and
  // converted otherwise. `narrow` must outlive the result.
  platform::UnicodeText readBorrowing(const std::string& narrow) const;

  // A character the thread's encoding cannot represent exactly becomes
  // "?". Throws platform::PlatformException with the message
  // kConversionFailureMessage when the conversion fails.
  std::string write(platform::UnicodeString text) const;

 private:
  platform::TextEncoding systemEncoding_;
  platform::TextEncoding threadEncoding_;
};

// The message of a failed conversion to narrow text.
extern const char* const kConversionFailureMessage;

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_TEXTCONVERSION_H_

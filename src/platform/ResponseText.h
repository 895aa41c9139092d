#ifndef VARNHOLT_PLATFORM_RESPONSETEXT_H_
#define VARNHOLT_PLATFORM_RESPONSETEXT_H_

#include <string>
#include <string_view>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// Decodes a response body into text the way the platform's client reads
// content as a string: with the charset parameter of contentType (quoted or
// not) where there is one; otherwise a byte-order mark (UTF-8, UTF-16LE/BE,
// UTF-32LE) chooses the encoding and is dropped; otherwise UTF-8. A
// byte-order mark that matches a declared charset is dropped as well.
// Ill-formed sequences become U+FFFD. Throws PlatformException for a charset
// that is not supported.
UnicodeString DecodeResponseBody(std::string body,
                                 std::string_view contentType);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_RESPONSETEXT_H_

#ifndef VARNHOLT_PLATFORM_POSIX_URL_H_
#define VARNHOLT_PLATFORM_POSIX_URL_H_

#include <string>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// An absolute http or https URL, checked and in the form sent on the wire.
struct HttpUrl {
  std::string text;    // the whole URL, percent-encoded where needed
  std::string scheme;  // "http" or "https"
  std::string host;    // lowercase ASCII (an international name's A-labels)
  std::string port;    // explicit or the scheme's default
};

// Checks and normalises a request URL: it must be absolute, with the scheme
// http or https given explicitly and a host, and hold no NUL or other
// control character. Spaces and non-ASCII characters in path, query and
// fragment are percent-encoded as UTF-8, and an international host name
// becomes its ASCII form (AsciiHostName). Throws PlatformException with a
// reason that never repeats the URL's user information.
HttpUrl ParseHttpUrl(const UnicodeString& url);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_URL_H_

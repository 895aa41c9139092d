#ifndef VARNHOLT_PLATFORM_WINDOWS_URL_H_
#define VARNHOLT_PLATFORM_WINDOWS_URL_H_

#include <string>
#include <string_view>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// An absolute http or https URL, checked and split into what WinHTTP takes.
struct HttpUrl {
  std::string text;       // the whole URL, percent-encoded where needed
  std::string scheme;     // "http" or "https"
  std::string authority;  // [user information@]host[:port] as written
  std::string host;       // lowercase ASCII (an international name's
                          // A-labels); an IPv6 address keeps its brackets
  unsigned short port;    // explicit or the scheme's default
  std::string target;     // path and query, percent-encoded, from "/"
  std::string userInfo;   // "user:password" as written, or empty
};

// Checks and splits a request URL: it must be absolute, with the scheme
// http or https given explicitly and a host, and hold no NUL or other
// control character. Spaces and non-ASCII characters in path, query and
// fragment are percent-encoded as UTF-8; the fragment is not sent. Throws
// PlatformException with a reason that never repeats the user information.
HttpUrl ParseHttpUrl(const UnicodeString& url);

// The absolute URL that a redirect's Location names, resolved against the
// URL of the request that received it (RFC 3986, section 5.2).
UnicodeString ResolveReference(const HttpUrl& base, std::string_view reference);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_URL_H_

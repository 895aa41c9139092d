#ifndef VARNHOLT_PLATFORM_HTTPURL_H_
#define VARNHOLT_PLATFORM_HTTPURL_H_

#include <string>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// An absolute http or https URL, checked, in the form sent on the wire, and
// split into the parts that a request and a redirect need.
struct HttpUrl {
  std::string text;         // the whole URL, percent-encoded where needed
  std::string scheme;       // "http" or "https"
  std::string authority;    // [user information@]host[:port] as written
  std::string host;         // lowercase ASCII (an international name's
                            // A-labels); an IPv6 address keeps its brackets
  unsigned short port = 0;  // explicit or the scheme's default
  std::string target;       // path and query, percent-encoded, from "/"
  std::string userInfo;     // "user:password" as written, or empty
};

// Checks and normalises a request URL: it must be absolute, with the scheme
// http or https given explicitly and a host, and hold no NUL or other
// control character. Spaces and non-ASCII characters in path, query and
// fragment are percent-encoded as UTF-8, an international host name
// becomes its ASCII form (AsciiHostName), and the fragment is not sent.
// Throws PlatformException with a reason that never repeats the URL's user
// information. Each back end checks the URL as its HTTP client will read
// it.
HttpUrl ParseHttpUrl(const UnicodeString& url);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPURL_H_

#ifndef VARNHOLT_PLATFORM_URLSYNTAX_H_
#define VARNHOLT_PLATFORM_URLSYNTAX_H_

#include <string>
#include <string_view>

namespace varnholt::platform {

// The checks and the encoding that every client applies to a request URL
// before its own parser looks at the host and port.
struct RequestUrlParts {
  std::string scheme;     // "http" or "https"
  std::string authority;  // [user information@]host[:port], as written
  std::string tail;       // path, query and fragment, percent-encoded
};

// Splits an absolute http or https URL. It must hold no NUL or other control
// character (a NUL would let the text a caller checked differ from the one
// sent; CR or LF would reach the request line), name its scheme explicitly,
// and have an authority ("//"). Spaces, non-ASCII bytes and a few delimiters
// that a URI may not hold literally are percent-encoded as UTF-8 in the tail.
// Throws PlatformException with a reason that never repeats the user
// information.
RequestUrlParts SplitRequestUrl(std::string_view url);

// The request target of a URL's tail: its path and query, from a "/",
// without the fragment.
std::string RequestTarget(std::string_view tail);

// The user information of an authority ("user:password" before the last
// "@"), or an empty text.
std::string_view UserInfo(std::string_view authority) noexcept;

// The scheme that url begins with, lowercase, or an empty text for a URL
// without one (a relative reference).
std::string UrlScheme(std::string_view url);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_URLSYNTAX_H_

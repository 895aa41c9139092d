#ifndef VARNHOLT_PLATFORM_REDIRECTRULES_H_
#define VARNHOLT_PLATFORM_REDIRECTRULES_H_

#include <string_view>

#include "platform/HttpMethod.h"
#include "platform/HttpRequest.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {

// The rules by which every client follows redirects itself, hop by hop.

// How many redirects one exchange follows at the most.
constexpr int kMaxRedirects = 50;

// Whether a response with this status and a Location is followed.
bool IsFollowedRedirect(long status) noexcept;

// The scheme, host and port of a URL: what decides whether a redirect
// leaves the origin of the request.
struct UrlOrigin {
  std::string_view scheme;
  std::string_view host;
  unsigned short port;
};

// What a redirect changes in the request that follows it (RFC 9110, 15.4).
struct RedirectStep {
  // 303 turns any request into a GET; 301 and 302 turn a POST into one, as
  // browsers and libcurl do, and keep every other method. 307 and 308
  // repeat the request as it was.
  HttpMethod method;
  // Whether the request's content goes along: only when the method stays.
  bool keepsContent;
  // Authorization and Cookie are not sent to another origin.
  bool leavesOrigin;
};

// The step from a `method` request at `from` to the redirect's target
// `to`. Throws PlatformException for a step down from https to http, which
// would send the request's headers and body in the clear.
RedirectStep NextRedirectStep(long status, HttpMethod method,
                              const UrlOrigin& from, const UrlOrigin& to);

// The request that follows `request` on a followed redirect with `status`
// to `next`, by NextRedirectStep's rules: its method, whether its content
// goes along, and whether it still carries credentials.
HttpRequest FollowRedirect(HttpRequest request, long status, HttpUrl next);

// Throws the PlatformException of an exchange that redirected more than
// kMaxRedirects times.
[[noreturn]] void ThrowTooManyRedirects();

// Throws the PlatformException of a redirect whose target was refused, for
// the reason refused gives.
[[noreturn]] void ThrowRefusedRedirect(const PlatformException& refused);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_REDIRECTRULES_H_

/*
 * Decides which redirects are followed and rewrites the request for the next hop. FollowRedirect
 * applies the step that NextRedirectStep works out from the status, the method and the two
 * origins.
 */
#include "platform/RedirectRules.h"

#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

// 304, 305 and 306 are left out, although they lie between followed codes.
bool IsFollowedRedirect(long status) noexcept {
  return (status >= 300 && status <= 303) || status == 307 || status == 308;
}

RedirectStep NextRedirectStep(long status, HttpMethod method,
                              const UrlOrigin& from, const UrlOrigin& to) {
  if (from.scheme == "https" && to.scheme == "http") {
    throw PlatformError("The redirect from https to http was refused");
  }
  RedirectStep step{};
  // A POST answered with 302 becomes a GET without content; a DELETE answered with 302 stays a
  // DELETE.
  const bool becomesGet = status == 303 || ((status == 301 || status == 302) &&
                                            method == HttpMethod::kPost);
  step.method = becomesGet ? HttpMethod::kGet : method;
  step.keepsContent = step.method == method && SendsContent(method);
  step.leavesOrigin =
      from.scheme != to.scheme || from.host != to.host || from.port != to.port;
  return step;
}

HttpRequest FollowRedirect(HttpRequest request, long status, HttpUrl next) {
  // Worked out before `next` is moved from, as the origins are views into both URLs.
  const RedirectStep step =
      NextRedirectStep(status, request.method,
                       {request.url.scheme, request.url.host, request.url.port},
                       {next.scheme, next.host, next.port});
  // Only ever cleared: a later hop back to the first origin does not bring the credentials back.
  if (step.leavesOrigin) request.withCredentials = false;
  request.method = step.method;
  if (!step.keepsContent) request.content = nullptr;
  request.url = std::move(next);
  return request;
}

void ThrowTooManyRedirects() {
  throw PlatformError("Too many redirects: more than " +
                      std::to_string(kMaxRedirects));
}

void ThrowRefusedRedirect(const PlatformException& refused) {
  throw PlatformError("The redirect was refused. " + refused.message().utf8());
}

}  // namespace varnholt::platform

#include "platform/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "Varnholt.h"
#include "platform/CallTrace.h"
#include "platform/HeaderName.h"
#include "platform/HttpExchange.h"
#include "platform/HttpUrl.h"
#include "platform/PlatformException.h"
#include "platform/RedirectRules.h"
#include "platform/Utf8.h"

// The exchange as every platform makes it; the back ends hold the client's
// constructor and the hops (HttpExchange.h).

namespace varnholt::platform {
namespace {

std::atomic<long long> _timeLimitMs{HttpClient::kTimeLimit.count()};

// The project's version, from the public header.
constexpr char kUserAgent[] = "Varnholt/" VARNHOLT_VERSION;

// The client's own User-Agent goes out unless the caller gave one (of any
// case). libcurl sends none of its own, and WinHTTP's session names no agent.
template <typename Headers>
void AddDefaultUserAgent(Headers& headers) {
  const bool named =
      std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return SameHeaderName(header.name, "User-Agent");
      });
  if (!named) headers.push_back({"User-Agent", kUserAgent});
}

// The request that a redirect to `location` asks for.
HttpRequest Redirected(HttpRequest request, long status,
                       const std::string& location) {
  HttpUrl next;
  try {
    next = ParseHttpUrl(DecodeUtf8(location));
  } catch (const PlatformException& refused) {
    ThrowRefusedRedirect(refused);
  }
  return FollowRedirect(std::move(request), status, std::move(next));
}

}  // namespace

void HttpClient::setTimeLimitForTesting(
    std::chrono::milliseconds limit) noexcept {
  _timeLimitMs.store(limit.count());
}

std::chrono::milliseconds HttpClient::timeLimit() noexcept {
  return std::chrono::milliseconds(_timeLimitMs.load());
}

void HttpClient::addHeader(UnicodeString name, UnicodeString value) {
  if (!IsHttpToken(name.utf8())) {
    throw PlatformError("The header name is not valid: it must be a token");
  }
  const std::string& text = value.utf8();
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return c == '\r' || c == '\n' || c == '\0'; })) {
    throw PlatformError(
        "The header value is not valid: it holds CR, LF or NUL");
  }
  headers_.push_back({std::move(name).takeUtf8(), std::move(value).takeUtf8()});
}

HttpResponse HttpClient::send(HttpMethod method, const UnicodeString& url,
                              const UnicodeText* content) {
  AddDefaultUserAgent(headers_);
  static const std::string kNoContent;
  HttpRequest request;
  request.url = ParseHttpUrl(url);
  request.method = method;
  if (SendsContent(method)) {
    request.content = content == nullptr ? &kNoContent : &content->utf8();
  }
  const auto deadline = std::chrono::steady_clock::now() + timeLimit();

  // Redirects are followed here rather than by the back end's client, which
  // cannot refuse a step down from https to http in the middle of a chain.
  HttpExchange exchange(headers_, trace_);
  for (int redirects = 0;; ++redirects) {
    if (trace_ != nullptr) trace_->hop(request);
    HopResult hop = exchange.hop(request, deadline);
    if (!IsFollowedRedirect(hop.status) || hop.location.empty()) {
      return HttpResponse(static_cast<int>(hop.status), std::move(hop.body),
                          std::move(hop.contentType));
    }
    if (redirects == kMaxRedirects) ThrowTooManyRedirects();
    request = Redirected(std::move(request), hop.status, hop.location);
    if (trace_ != nullptr) {
      trace_->redirected(redirects + 1, hop.status, request.url);
    }
  }
}

}  // namespace varnholt::platform

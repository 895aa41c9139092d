#include "platform/HttpClient.h"

#include <algorithm>
#include <atomic>

#include "platform/HeaderName.h"
#include "platform/PlatformException.h"

// The parts of the client that are the same on every platform; the platform
// folders hold its constructor and send().

namespace varnholt::platform {
namespace {

std::atomic<long long> _timeoutMs{HttpClient::kDefaultTimeout.count()};

}  // namespace

void HttpClient::setTimeoutForTesting(
    std::chrono::milliseconds timeout) noexcept {
  _timeoutMs.store(timeout.count());
}

std::chrono::milliseconds HttpClient::timeout() noexcept {
  return std::chrono::milliseconds(_timeoutMs.load());
}

void HttpClient::addHeader(const UnicodeString& name,
                           const UnicodeString& value) {
  if (!IsHttpToken(name.utf8())) {
    throw PlatformError("The header name is not valid: it must be a token");
  }
  const std::string& text = value.utf8();
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return c == '\r' || c == '\n' || c == '\0'; })) {
    throw PlatformError(
        "The header value is not valid: it holds CR, LF or NUL");
  }
  headers_.push_back({name.utf8(), value.utf8()});
}

HttpResponse HttpClient::sendPost(const UnicodeString& url,
                                  const UnicodeString& content) {
  return send(Method::kPost, url, &content);
}

HttpResponse HttpClient::sendGet(const UnicodeString& url) {
  return send(Method::kGet, url, nullptr);
}

HttpResponse HttpClient::sendDelete(const UnicodeString& url) {
  return send(Method::kDelete, url, nullptr);
}

}  // namespace varnholt::platform

#include "platform/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/HeaderName.h"
#include "platform/PlatformException.h"

// The parts of the client that are the same on every platform; the platform
// folders hold its constructor and send().

namespace varnholt::platform {
namespace {

std::atomic<long long> _timeLimitMs{HttpClient::kTimeLimit.count()};

// The project's version, from CMake's project().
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

HttpResponse HttpClient::sendPost(const UnicodeString& url,
                                  const UnicodeString& content) {
  AddDefaultUserAgent(headers_);
  return send(HttpMethod::kPost, url, &content);
}

HttpResponse HttpClient::sendGet(const UnicodeString& url) {
  AddDefaultUserAgent(headers_);
  return send(HttpMethod::kGet, url, nullptr);
}

HttpResponse HttpClient::sendDelete(const UnicodeString& url) {
  AddDefaultUserAgent(headers_);
  return send(HttpMethod::kDelete, url, nullptr);
}

}  // namespace varnholt::platform

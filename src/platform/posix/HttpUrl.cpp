#include "platform/HttpUrl.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/AsciiText.h"
#include "platform/HostName.h"
#include "platform/PlatformException.h"
#include "platform/UrlSyntax.h"
#include "platform/posix/ParsedUrlCache.h"
#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

std::string UrlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  const CURLUcode result = curl_url_get(handle, part, &text, flags);
  const CurlText holder(text);
  if (result != CURLUE_OK || text == nullptr) return std::string();
  return text;
}

void SetUrlPart(CURLU* handle, CURLUPart part, const std::string& text) {
  const CURLUcode result = curl_url_set(handle, part, text.c_str(), 0);
  if (result != CURLUE_OK) {
    throw PlatformError(std::string("The URL is not valid: ") +
                        curl_url_strerror(result));
  }
}

// The URLs parsed last, process-wide: programs call the same few URLs
// again and again, from any thread, and libcurl's URL parser and the host
// name conversion are a large part of a call's own cost.
class ParsedUrls {
 public:
  bool find(const std::string& url, HttpUrl& parsed) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.url == url) {
        parsed = entry.parsed;
        return true;
      }
    }
    return false;
  }

  void add(const std::string& url, const HttpUrl& parsed) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    entry.url = url;
    entry.parsed = parsed;
  }

  void clear() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : entries_) {
      Entry released;  // takes the entry's memory along when it goes
      std::swap(entry, released);
    }
    next_ = 0;
  }

 private:
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    std::string url;  // empty: no entry yet
    HttpUrl parsed;
  };
  ForkSafeMutex mutex_;
  Entry entries_[kEntries];  // guarded by mutex_, as is next_
  std::size_t next_ = 0;
};

ParsedUrls& TheParsedUrls() { return Lasting<ParsedUrls>(); }

// The port libcurl names, as a number.
unsigned short PortNumber(const std::string& port) {
  unsigned long number = 0;
  for (const char c : port) {
    if (c < '0' || c > '9' || number > 65535) return 0;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return number > 65535 ? 0 : static_cast<unsigned short>(number);
}

}  // namespace

void ForgetParsedUrls() noexcept { TheParsedUrls().clear(); }

HttpUrl ParseHttpUrl(const UnicodeString& url) {
  HttpUrl parsed;
  if (!url.utf8().empty() && TheParsedUrls().find(url.utf8(), parsed)) {
    return parsed;
  }

  const RequestUrlParts parts = SplitRequestUrl(url.utf8());
  const UrlHandle handle(curl_url());
  if (!handle) throw PlatformError("Out of memory while parsing the URL");
  SetUrlPart(handle.get(), CURLUPART_URL,
             parts.scheme + "://" + parts.authority + parts.tail);
  // libcurl splits the authority and checks the host. An international
  // host name is converted here, from the UTF-8 held: libcurl would read it
  // in the process's locale.
  const std::string host = UrlPart(handle.get(), CURLUPART_HOST, 0);
  if (host.empty()) throw PlatformError("The URL names no host");
  const std::string asciiHost = AsciiHostName(host);
  if (asciiHost != host) SetUrlPart(handle.get(), CURLUPART_HOST, asciiHost);

  parsed.scheme = parts.scheme;
  parsed.authority = parts.authority;
  parsed.host = AsciiLowered(asciiHost);
  parsed.port =
      PortNumber(UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
  parsed.target = RequestTarget(parts.tail);
  parsed.userInfo = std::string(UserInfo(parts.authority));
  parsed.text = UrlPart(handle.get(), CURLUPART_URL, 0);
  TheParsedUrls().add(url.utf8(), parsed);
  return parsed;
}

}  // namespace varnholt::platform

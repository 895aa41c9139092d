#include "platform/posix/Url.h"

#include <curl/curl.h>

#include <memory>

#include "platform/AsciiText.h"
#include "platform/HostName.h"
#include "platform/PlatformException.h"
#include "platform/UrlSyntax.h"
#include "platform/posix/ThreadState.h"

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

// The last URL a thread parsed, and its result.
struct LastUrl {
  std::string url;
  HttpUrl parsed;
};

}  // namespace

HttpUrl ParseHttpUrl(const UnicodeString& url) {
  // Programs call the same URL again and again, and libcurl's URL parser is
  // a large part of a call's own cost: each thread keeps its last result.
  LastUrl* last = ThreadState<LastUrl>();
  if (last != nullptr && !last->url.empty() && last->url == url.utf8()) {
    return last->parsed;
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

  HttpUrl parsed;
  parsed.scheme = parts.scheme;
  parsed.host = AsciiLowered(asciiHost);
  parsed.port = UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parsed.text = UrlPart(handle.get(), CURLUPART_URL, 0);
  if (last != nullptr) {
    last->url = url.utf8();
    last->parsed = parsed;
  }
  return parsed;
}

}  // namespace varnholt::platform

#ifndef VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_
#define VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_

#include <curl/curl.h>

#include <memory>
#include <new>
#include <string>

#include "platform/HeaderName.h"

namespace varnholt::platform {

// The header lines of one request as libcurl takes them: the caller's, and
// the client's own where the caller gave none of the same name.

struct HeaderListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl_slist_free_all(list);
  }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

inline constexpr char kJsonContentType[] = "application/json; charset=utf-8";
inline constexpr char kAcceptEncoding[] =
    "Accept-Encoding: gzip, deflate, br, zstd";

// Throws std::bad_alloc.
inline void AppendHeaderLine(HeaderList& list, const std::string& line) {
  curl_slist* extended = curl_slist_append(list.get(), line.c_str());
  if (extended == nullptr) throw std::bad_alloc();
  if (!list) list.reset(extended);
}

// The lines for `headers` (each with a name and a value): without
// Authorization and Cookie where the request may not carry credentials,
// with the codings ContentDecoder undoes, and with the content's type and
// no 100-continue round trip where the request sends content.
template <typename Headers>
HeaderList BuildHeaderList(const Headers& headers, bool withCredentials,
                           bool sendsContent) {
  HeaderList list;
  bool hasContentType = false;
  bool hasExpect = false;
  bool hasAcceptEncoding = false;
  for (const auto& header : headers) {
    if (!withCredentials && IsCredentialHeader(header.name)) {
      continue;
    }
    hasContentType =
        hasContentType || SameHeaderName(header.name, "Content-Type");
    hasExpect = hasExpect || SameHeaderName(header.name, "Expect");
    hasAcceptEncoding =
        hasAcceptEncoding || SameHeaderName(header.name, "Accept-Encoding");
    // libcurl drops a "Name:" line; "Name;" is how it sends an empty value.
    AppendHeaderLine(list, header.value.empty()
                               ? header.name + ";"
                               : header.name + ": " + header.value);
  }
  // The codings that ContentDecoder undoes, unless the caller names its own.
  // A header of ours rather than CURLOPT_ACCEPT_ENCODING, which makes
  // libcurl do more work on every transfer for a decoding it does not do.
  if (!hasAcceptEncoding) AppendHeaderLine(list, kAcceptEncoding);
  if (sendsContent) {
    if (!hasContentType) {
      AppendHeaderLine(list, std::string("Content-Type: ") + kJsonContentType);
    }
    // No "Expect: 100-continue" round trip before a large body.
    if (!hasExpect) AppendHeaderLine(list, "Expect:");
  }
  return list;
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_

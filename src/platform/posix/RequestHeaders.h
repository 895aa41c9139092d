#ifndef VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_
#define VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HeaderName.h"
#include "platform/HttpRequest.h"

namespace varnholt::platform {

inline constexpr char kAcceptedEncodings[] = "gzip, deflate, br, zstd";

// The header lines of a request as libcurl takes them: the caller's, and
// the client's own where the caller gave none of the same name. The lines
// are written back to back in one buffer, and the list's links point into
// it: libcurl only reads the list, so none of it is copied per line. The
// buffer and the links are written over for the next request, so that a
// holder's transfers allocate them only when a request has more or longer
// lines than any before.
class RequestHeaderLines {
 public:
  RequestHeaderLines() = default;
  RequestHeaderLines(const RequestHeaderLines&) = delete;
  RequestHeaderLines& operator=(const RequestHeaderLines&) = delete;

  // Writes the lines for `headers` (each with a name and a value): without
  // Authorization and Cookie where the request may not carry credentials,
  // with the codings ContentDecoder undoes, and with the content's type and
  // no 100-continue round trip where the request sends content. Returns
  // the list for CURLOPT_HTTPHEADER, valid until the next call or the end
  // of this object. Throws std::bad_alloc.
  template <typename Headers>
  curl_slist* write(const Headers& headers, bool withCredentials,
                    bool sendsContent) {
    std::size_t size = 0;
    std::size_t count = 0;
    ForEachLine(headers, withCredentials, sendsContent,
                [&](std::string_view name, std::string_view separator,
                    std::string_view value) {
                  size += name.size() + separator.size() + value.size() + 1;
                  ++count;
                });
    text_.clear();
    // With the whole size reserved, appending never moves the buffer, so
    // each link can point at its line as it is written.
    text_.reserve(size);
    links_.resize(count);
    std::size_t index = 0;
    ForEachLine(headers, withCredentials, sendsContent,
                [&](std::string_view name, std::string_view separator,
                    std::string_view value) {
                  links_[index].data = text_.data() + text_.size();
                  links_[index].next =
                      index + 1 < count ? &links_[index + 1] : nullptr;
                  ++index;
                  text_.append(name).append(separator).append(value);
                  text_.push_back('\0');
                });
    return links_.empty() ? nullptr : &links_[0];
  }

 private:
  // Calls line(name, separator, value) for each line, in the order sent.
  template <typename Headers, typename Line>
  static void ForEachLine(const Headers& headers, bool withCredentials,
                          bool sendsContent, Line line) {
    bool hasContentType = false;
    bool hasExpect = false;
    bool hasAcceptEncoding = false;
    for (const auto& header : headers) {
      if (!withCredentials && IsCredentialHeader(header.name)) continue;
      hasContentType =
          hasContentType || SameHeaderName(header.name, "Content-Type");
      hasExpect = hasExpect || SameHeaderName(header.name, "Expect");
      hasAcceptEncoding =
          hasAcceptEncoding || SameHeaderName(header.name, "Accept-Encoding");
      // libcurl drops a "Name:" line; "Name;" is how it sends an empty
      // value.
      line(header.name, header.value.empty() ? ";" : ": ", header.value);
    }
    // The codings that ContentDecoder undoes, unless the caller names its
    // own. A header of ours rather than CURLOPT_ACCEPT_ENCODING, which makes
    // libcurl do more work on every transfer for a decoding it does not do.
    if (!hasAcceptEncoding) line("Accept-Encoding", ": ", kAcceptedEncodings);
    if (sendsContent) {
      if (!hasContentType) line("Content-Type", ": ", kJsonContentType);
      // No "Expect: 100-continue" round trip before a large body.
      if (!hasExpect) line("Expect", ":", "");
    }
  }

  std::string text_;
  std::vector<curl_slist> links_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_REQUESTHEADERS_H_

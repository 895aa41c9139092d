#ifndef VARNHOLT_PLATFORM_POSIX_CONTENTDECODER_H_
#define VARNHOLT_PLATFORM_POSIX_CONTENTDECODER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt::platform {

// Builds a response body from its pieces as they arrive, undoing the
// content codings that its Content-Encoding names: gzip (x-gzip), deflate
// (zlib-wrapped, or raw as some servers send it), br and zstd. Codings are
// undone in the reverse of the order in which they are listed; "identity"
// is none. Undoing stops at a coding that is not known: what lies under it
// is passed on as it is, so a body in an unknown coding arrives as it was
// received.
//
// A body that holds data its coding cannot decode, bytes after the end of
// its stream, or a stream that stops before its end is refused with a
// PlatformException. A body of no bytes at all is accepted as empty
// whatever its labels, as it is on responses that have no body.
class ContentDecoder {
 public:
  // contentEncoding: the values of the response's Content-Encoding header
  // lines, joined by commas. limit: the largest decoded body, in bytes.
  // Throws PlatformException for more than kMaxCodings codings to undo.
  ContentDecoder(std::string_view contentEncoding, std::size_t limit);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // The most codings undone on one body: a hostile list of codings could
  // otherwise tie up memory for each.
  static constexpr std::size_t kMaxCodings = 5;

  // Decodes the next piece of the body onto body(). Returns false, and must
  // not be called again, once the decoded body would pass the limit: a
  // small body that unpacks to a huge one is stopped there. Throws
  // PlatformException for data that is not valid in its coding.
  [[nodiscard]] bool append(std::string_view encoded);

  // Ends the body: throws PlatformException where a coding's stream has
  // not reached its end.
  void finish() const;

  // What has been decoded so far.
  std::string& body() noexcept { return body_; }

  // The undoing of one coding; defined with the decoder.
  class Stage;

 private:
  // Hands `bytes` to the stage at `index`, or to the body after the last.
  bool pass(std::size_t index, std::string_view bytes);

  std::vector<std::unique_ptr<Stage>> stages_;  // the outermost coding first
  std::size_t limit_;
  std::string body_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CONTENTDECODER_H_

#ifndef VARNHOLT_PLATFORM_POSIX_RESPONSEFRAMING_H_
#define VARNHOLT_PLATFORM_POSIX_RESPONSEFRAMING_H_

#include <string>
#include <string_view>

#include "platform/HeaderName.h"

namespace varnholt::platform {

// What the header block of a response says about where its body ends:
// whether it ends where the connection does, and the two cases in which
// the client cannot trust the framing (RFC 9112, 6.3):
// Content-Length values that differ, so that no one knows where the body
// ends, and a Content-Length beside a Transfer-Encoding, which the
// Transfer-Encoding overrides but which may be an attempt to smuggle a
// second response onto the connection.
class ResponseFraming {
 public:
  // Starts over for the header block of the next response.
  void restart() noexcept;

  // Notes one field of the header block. Throws std::bad_alloc.
  void note(const HeaderField& field);

  bool lengthsDiffer() const noexcept { return lengthsDiffer_; }

  // Whether a response with `status` has a body that ends where the
  // connection does: it has a body, and neither Content-Length nor a
  // Transfer-Encoding whose last coding is chunked frames it.
  bool bodyEndsAtClose(long status) const noexcept;

  // Both a Content-Length and a Transfer-Encoding were given.
  bool lengthBesideTransferEncoding() const noexcept {
    return hasLength_ && hasTransferEncoding_;
  }

 private:
  bool hasLength_ = false;
  std::string length_;  // the first Content-Length value
  bool lengthsDiffer_ = false;
  bool hasTransferEncoding_ = false;
  bool chunked_ = false;  // the last coding of the last Transfer-Encoding
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_RESPONSEFRAMING_H_

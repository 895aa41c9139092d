#ifndef VARNHOLT_PLATFORM_HTTPRESPONSE_H_
#define VARNHOLT_PLATFORM_HTTPRESPONSE_H_

#include <string>
#include <utility>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// A complete response: the status code of the final response and its body,
// read as text on demand.
class HttpResponse {
 public:
  HttpResponse(int statusCode, std::string body, std::string contentType)
      : statusCode_(statusCode),
        body_(std::move(body)),
        contentType_(std::move(contentType)) {}

  int statusCode() const noexcept { return statusCode_; }

  // The body decoded by its charset (see DecodeResponseBody). Throws
  // PlatformException for a charset that is not supported.
  UnicodeString readAsString() &&;

 private:
  int statusCode_;
  std::string body_;
  std::string contentType_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPRESPONSE_H_

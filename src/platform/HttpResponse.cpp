/*
 * Moves the body into the decoder, so a response is read once.
 */
#include "platform/HttpResponse.h"

#include "platform/ResponseText.h"

namespace varnholt::platform {

UnicodeString HttpResponse::readAsString() && {
  return DecodeResponseBody(std::move(body_), contentType_);
}

}  // namespace varnholt::platform

/*
 * Wraps the reason for a failed exchange in one general exception. Text reasons and the size limit
 * both end in the overload that takes a PlatformException.
 */
#include "platform/SendFailure.h"

#include "platform/HttpClient.h"

namespace varnholt::platform {
namespace {

constexpr char kSendFailure[] = "An error occurred while sending the request.";

}  // namespace

void ThrowSendFailure(std::string reason) {
  ThrowSendFailure(PlatformError(std::move(reason)));
}

void ThrowSendFailure(const PlatformException& reason) {
  throw PlatformException(UnicodeString::fromValidUtf8(kSendFailure), reason);
}

// Throwing and catching here yields the pointer; if building the failure throws something else,
// that exception is held instead.
std::exception_ptr SendFailure(const PlatformException& reason) noexcept {
  try {
    ThrowSendFailure(reason);
  } catch (...) {
    return std::current_exception();
  }
}

void ThrowResponseBodyTooLarge() {
  ThrowSendFailure("The response body exceeds the limit of " +
                   std::to_string(HttpClient::kMaxResponseBodyBytes) +
                   " bytes");
}

}  // namespace varnholt::platform

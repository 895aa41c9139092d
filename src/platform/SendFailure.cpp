#include "platform/posix/SendFailure.h"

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

std::exception_ptr SendFailure(const PlatformException& reason) noexcept {
  try {
    ThrowSendFailure(reason);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace varnholt::platform

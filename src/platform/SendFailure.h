#ifndef VARNHOLT_PLATFORM_SENDFAILURE_H_
#define VARNHOLT_PLATFORM_SENDFAILURE_H_

#include <exception>
#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

// The failure of an exchange, as the platform's client reports one: "An
// error occurred while sending the request." with the reason as its inner
// exception.
[[noreturn]] void ThrowSendFailure(std::string reason);
[[noreturn]] void ThrowSendFailure(const PlatformException& reason);

// The same failure held for later, for a callback that must not throw.
std::exception_ptr SendFailure(const PlatformException& reason) noexcept;

// The failure of a response whose body is larger than the client buffers
// (HttpClient::kMaxResponseBodyBytes).
[[noreturn]] void ThrowResponseBodyTooLarge();

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_SENDFAILURE_H_

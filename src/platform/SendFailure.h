#ifndef VARNHOLT_PLATFORM_POSIX_SENDFAILURE_H_
#define VARNHOLT_PLATFORM_POSIX_SENDFAILURE_H_

#include <exception>
#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

// The failure of an exchange on this back end, as the platform's client
// reports one: "An error occurred while sending the request." with the
// reason as its inner exception.
[[noreturn]] void ThrowSendFailure(std::string reason);
[[noreturn]] void ThrowSendFailure(const PlatformException& reason);

// The same failure held for later, for a callback that must not throw.
std::exception_ptr SendFailure(const PlatformException& reason) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_SENDFAILURE_H_

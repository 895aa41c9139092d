#ifndef VARNHOLT_PLATFORM_PLATFORMEXCEPTION_H_
#define VARNHOLT_PLATFORM_PLATFORMEXCEPTION_H_

#include <memory>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// The exception that every operation of the platform layer raises. It is
// deliberately not a std::exception: the request guard tells the library's
// own failures (std::exception) apart from the platform's by type. Like the
// platform's exceptions it may wrap the exception that caused it.
class PlatformException {
 public:
  explicit PlatformException(UnicodeString message);
  PlatformException(UnicodeString message, const PlatformException& inner);

  const UnicodeString& message() const noexcept { return *message_; }

  // The exception that caused this one, or nullptr.
  const PlatformException* innerException() const noexcept {
    return inner_.get();
  }

 private:
  // Shared so that copying an exception (as throwing may) never allocates.
  std::shared_ptr<const UnicodeString> message_;
  std::shared_ptr<const PlatformException> inner_;
};

// Builds a PlatformException from a message written in this layer's own
// code, which is ASCII or UTF-8 and so needs no conversion.
PlatformException PlatformError(std::string message);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_PLATFORMEXCEPTION_H_

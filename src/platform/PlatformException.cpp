/*
 * Holds message and cause in shared constant objects. Wrapping copies the inner exception, and
 * that copy shares its message and its own cause, so the whole chain stays alive after the caught
 * exception is gone.
 */
#include "platform/PlatformException.h"

#include <utility>

#include "platform/Utf8.h"

namespace varnholt::platform {

PlatformException::PlatformException(UnicodeString message)
    : message_(std::make_shared<const UnicodeString>(std::move(message))) {}

PlatformException::PlatformException(UnicodeString message,
                                     const PlatformException& inner)
    : message_(std::make_shared<const UnicodeString>(std::move(message))),
      inner_(std::make_shared<const PlatformException>(inner)) {}

PlatformException PlatformError(std::string message) {
  return PlatformException(DecodeUtf8(std::move(message)));
}

}  // namespace varnholt::platform

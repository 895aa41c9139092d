#ifndef VARNHOLT_PLATFORM_WINDOWS_URL_H_
#define VARNHOLT_PLATFORM_WINDOWS_URL_H_

#include <string>
#include <string_view>

#include "platform/HttpUrl.h"
#include "platform/UnicodeString.h"

namespace varnholt::platform {

// The absolute URL that a redirect's Location names, resolved against the
// URL of the request that received it (RFC 3986, section 5.2).
UnicodeString ResolveReference(const HttpUrl& base, std::string_view reference);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_URL_H_

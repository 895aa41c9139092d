#ifndef VARNHOLT_PLATFORM_HEADERNAME_H_
#define VARNHOLT_PLATFORM_HEADERNAME_H_

#include <string_view>

namespace varnholt::platform {

// Whether name is a token in the sense of RFC 7230 (section 3.2.6): one or
// more of the letters, digits and !#$%&'*+-.^_`|~. Only such a name can
// stand before the colon of a header line without breaking the header block.
bool IsHttpToken(std::string_view name) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HEADERNAME_H_

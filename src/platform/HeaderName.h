#ifndef VARNHOLT_PLATFORM_HEADERNAME_H_
#define VARNHOLT_PLATFORM_HEADERNAME_H_

#include <optional>
#include <string_view>

namespace varnholt::platform {

// Whether name is a token in the sense of RFC 7230 (section 3.2.6): one or
// more of the letters, digits and !#$%&'*+-.^_`|~. Only such a name can
// stand before the colon of a header line without breaking the header block.
bool IsHttpToken(std::string_view name) noexcept;

// Whether two header names are the same name: they compare without regard to
// ASCII case.
bool SameHeaderName(std::string_view a, std::string_view b) noexcept;

// The value of a header line ("Name: value", as a response sends it) called
// `name`, without the whitespace around it; nothing for a line of another
// name.
std::optional<std::string_view> HeaderLineValue(std::string_view line,
                                                std::string_view name) noexcept;

// Whether a header carries credentials (Authorization, Cookie), which are
// not sent to another origin.
bool IsCredentialHeader(std::string_view name) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HEADERNAME_H_

#ifndef VARNHOLT_PLATFORM_HEADERNAME_H_
#define VARNHOLT_PLATFORM_HEADERNAME_H_

#include <optional>
#include <string_view>

#include "platform/AsciiText.h"

namespace varnholt::platform {

// Whether name is a token in the sense of RFC 7230 (section 3.2.6): one or
// more of the letters, digits and !#$%&'*+-.^_`|~. Only such a name can
// stand before the colon of a header line without breaking the header block.
bool IsHttpToken(std::string_view name) noexcept;

// Whether two header names are the same name: they compare without regard to
// ASCII case.
inline bool SameHeaderName(std::string_view a, std::string_view b) noexcept {
  return EqualsIgnoringAsciiCase(a, b);
}

// One field of a header block: its name, and its value without the
// whitespace around it.
struct HeaderField {
  std::string_view name;
  std::string_view value;
};

// The field of a header line ("Name: value", as a response sends it, line
// end included or not); nothing for a line without a colon.
std::optional<HeaderField> HeaderLineField(std::string_view line) noexcept;

// Whether a header carries credentials (Authorization, Cookie), which are
// not sent to another origin.
bool IsCredentialHeader(std::string_view name) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HEADERNAME_H_

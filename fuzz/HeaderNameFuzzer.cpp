// IsHttpToken on arbitrary bytes against a reference written from RFC 7230's
// grammar: a token is one or more tchar, and a tchar is "!" / "#" / "$" /
// "%" / "&" / "'" / "*" / "+" / "-" / "." / "^" / "_" / "`" / "|" / "~" /
// DIGIT / ALPHA.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/HeaderName.h"

namespace {

constexpr std::string_view _tokenCharacters =
    "!#$%&'*+-.^_`|~"
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz";

bool IsTokenByReference(std::string_view name) {
  return !name.empty() &&
         name.find_first_not_of(_tokenCharacters) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(varnholt::platform::IsHttpToken(name) == IsTokenByReference(name));
  return 0;
}

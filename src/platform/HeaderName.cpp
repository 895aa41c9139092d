#include "platform/HeaderName.h"

namespace varnholt::platform {
namespace {

// The characters besides letters and digits that a token may hold.
constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";

bool IsTokenCharacter(unsigned char c) noexcept {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return c != 0 &&
         kTokenPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool IsHttpToken(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!IsTokenCharacter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace varnholt::platform

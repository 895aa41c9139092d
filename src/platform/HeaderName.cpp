#include "platform/HeaderName.h"

#include <cstddef>

#include "platform/AsciiText.h"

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

std::optional<HeaderField> HeaderLineField(std::string_view line) noexcept {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
    value.remove_suffix(1);
  }
  return HeaderField{line.substr(0, colon), TrimmedBlanks(value)};
}

bool IsCredentialHeader(std::string_view name) noexcept {
  return SameHeaderName(name, "Authorization") ||
         SameHeaderName(name, "Cookie");
}

}  // namespace varnholt::platform

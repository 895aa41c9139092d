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

bool SameHeaderName(std::string_view a, std::string_view b) noexcept {
  return EqualsIgnoringAsciiCase(a, b);
}

std::optional<HeaderField> HeaderLineField(std::string_view line) noexcept {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  const std::size_t end = value.find_last_not_of("\r\n");
  return HeaderField{line.substr(0, colon),
                     TrimmedBlanks(value.substr(
                         0, end == std::string_view::npos ? 0 : end + 1))};
}

bool IsCredentialHeader(std::string_view name) noexcept {
  return SameHeaderName(name, "Authorization") ||
         SameHeaderName(name, "Cookie");
}

}  // namespace varnholt::platform

#include "platform/HeaderName.h"

#include <cstddef>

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
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> HeaderLineValue(
    std::string_view line, std::string_view name) noexcept {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos ||
      !SameHeaderName(line.substr(0, colon), name)) {
    return std::nullopt;
  }
  std::string_view value = line.substr(colon + 1);
  const std::size_t start = value.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::string_view();
  value.remove_prefix(start);
  return value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
}

bool IsCredentialHeader(std::string_view name) noexcept {
  return SameHeaderName(name, "Authorization") ||
         SameHeaderName(name, "Cookie");
}

}  // namespace varnholt::platform

#include "platform/HeaderName.h"

namespace varnholt::platform {
namespace {

bool IsTokenCharacter(unsigned char c) noexcept {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*':
    case '+': case '-': case '.': case '^': case '_': case '`': case '|':
    case '~':
      return true;
    default:
      return false;
  }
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

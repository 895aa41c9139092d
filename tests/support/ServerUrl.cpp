/*
 * Looks up server URLs in the environment and percent-encodes query values.
 */
#include "ServerUrl.h"

#include <cstdlib>
#include <stdexcept>

namespace varnholt_test {

std::string ServerUrl(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value counts as unset, so the test stops here and not at a URL without a host.
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(
        std::string(variable) +
        " is not set: run the suite through scripts/test-windows");
  }
  return value;
}

std::string QueryEncoded(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, so that the shift yields an index from 0 to 15: byte 0xE9 gives 14 and 9, hence
    // "%E9".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace varnholt_test

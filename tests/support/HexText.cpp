/*
 * Converts between bytes and pairs of hexadecimal digits, high half first.
 */
#include "HexText.h"

namespace varnholt_test {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexEncoded(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and index outside kDigits; as
    // 233 it gives 14 and 9, "e9".
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

std::string HexDecoded(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // "e9" gives 14 * 16 + 9 = 233.
    out.push_back(static_cast<char>(HexDigitValue(hex[i]) * 16 +
                                    HexDigitValue(hex[i + 1])));
  }
  return out;
}

}  // namespace varnholt_test

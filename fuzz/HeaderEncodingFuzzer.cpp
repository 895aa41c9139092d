// Encode on arbitrary bytes: the result holds no byte that could break a
// header line (no control byte but the tab, no DEL), is at most three times
// as long, and is the input with exactly the escaped bytes replaced by "%"
// and their two lowercase hex digits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "http/HeaderEncoding.h"

namespace {

bool IsEscaped(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string output = varnholt::http::Encode(input);

  FUZZ_CHECK(output.size() <= 3 * input.size());
  for (const char c : output)
    FUZZ_CHECK(!IsEscaped(static_cast<unsigned char>(c)));

  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::size_t at = 0;
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsEscaped(byte)) {
      const std::string escape{'%', kHexDigits[byte >> 4],
                               kHexDigits[byte & 0x0F]};
      FUZZ_CHECK(output.compare(at, 3, escape) == 0);
      at += 3;
    } else {
      FUZZ_CHECK(at < output.size() && output[at] == c);
      ++at;
    }
  }
  FUZZ_CHECK(at == output.size());
  return 0;
}

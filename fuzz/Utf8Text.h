// What the text conversion fuzzers check of the UTF-8 they get back.

#ifndef VARNHOLT_FUZZ_UTF8TEXT_H_
#define VARNHOLT_FUZZ_UTF8TEXT_H_

#include <cstddef>
#include <string_view>

#include "platform/Utf8.h"

namespace varnholt_fuzz {

inline bool IsValidUtf8(std::string_view text) {
  return varnholt::platform::ValidUtf8PrefixLength(text) == text.size();
}

// The number of characters of valid UTF-8: the bytes that are not
// continuation bytes.
inline std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace varnholt_fuzz

#endif  // VARNHOLT_FUZZ_UTF8TEXT_H_

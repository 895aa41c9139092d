#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Utf8Blocks.h"

namespace varnholt::platform {
namespace {

// What one step of decoding found at a position: a well-formed sequence of
// `length` bytes, or (valid == false) a maximal ill-formed subpart of that
// many bytes, to be replaced by one U+FFFD.
struct Step {
  std::size_t length;
  bool valid;
};

// Decodes the sequence that starts at text[0] (text.size() > 0), following
// the table of well-formed byte sequences of the Unicode standard (3.9).
Step DecodeOne(const unsigned char* text, std::size_t size) noexcept {
  const unsigned char lead = text[0];
  if (lead < 0x80) return {1, true};
  std::size_t expected = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    expected = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    expected = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    expected = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t length = 1;
  for (; length < expected; ++length) {
    if (length >= size) return {length, false};
    const unsigned char next = text[length];
    if (next < low || next > high) return {length, false};
    low = 0x80;
    high = 0xBF;
  }
  return {expected, true};
}

// Length of the run of ASCII bytes at the start of text: 16 bytes at a time
// with SSE2, else eight.
std::size_t AsciiPrefixLength(const unsigned char* text,
                              std::size_t size) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const auto highBits = static_cast<unsigned>(_mm_movemask_epi8(chunk));
    if (highBits != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(highBits));
    }
  }
#endif
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < size && text[i] < 0x80) ++i;
  return i;
}

}  // namespace

bool IsAscii(std::string_view text) noexcept {
  return AsciiPrefixLength(reinterpret_cast<const unsigned char*>(text.data()),
                           text.size()) == text.size();
}

std::size_t ValidUtf8PrefixLength(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = ValidatedBlocksLength(bytes, size);
  while (i < size) {
    i += AsciiPrefixLength(bytes + i, size - i);
    // Text with non-ASCII characters mixes them with short ASCII runs: take
    // those a byte at a time until a longer run makes the scan worth it.
    while (i < size) {
      if (bytes[i] < 0x80) {
        if (i + 1 < size && bytes[i + 1] < 0x80) break;
        ++i;
        continue;
      }
      const Step step = DecodeOne(bytes + i, size - i);
      if (!step.valid) return i;
      i += step.length;
    }
  }
  return i;
}

void AppendUtf8WithReplacement(std::string_view text, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const std::size_t valid = ValidUtf8PrefixLength(text.substr(i));
    out.append(text.data() + i, valid);
    i += valid;
    if (i == size) break;
    const Step step = DecodeOne(bytes + i, size - i);
    out.append(kReplacementCharacterUtf8);
    i += step.length;
  }
}

UnicodeString DecodeUtf8(std::string bytes) {
  const std::size_t valid = ValidUtf8PrefixLength(bytes);
  if (valid == bytes.size())
    return UnicodeString::fromValidUtf8(std::move(bytes));
  std::string text(bytes, 0, valid);
  AppendUtf8WithReplacement(std::string_view(bytes).substr(valid), text);
  return UnicodeString::fromValidUtf8(std::move(text));
}

}  // namespace varnholt::platform

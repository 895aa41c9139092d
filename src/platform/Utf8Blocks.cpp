#include "platform/Utf8Blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARNHOLT_UTF8_BLOCKS 1
#include <immintrin.h>
#endif

namespace varnholt::platform {

#if defined(VARNHOLT_UTF8_BLOCKS)
namespace {

// The kinds of error that a pair of bytes can show, one bit each; the three
// tables below give, for the high and low nibble of a byte and the high
// nibble of the byte after it, the kinds that the nibble allows. An error is
// a kind that all three allow.
constexpr char kTooShort = 1 << 0;      // a lead byte, then no continuation
constexpr char kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr char kOverlong3 = 1 << 2;     // E0 80..9F
constexpr char kTooLarge = 1 << 3;      // F4 90..BF
constexpr char kSurrogate = 1 << 4;     // ED A0..BF
constexpr char kOverlong2 = 1 << 5;     // C0 or C1
constexpr char kTooLarge1000 = 1 << 6;  // F5..FF
constexpr char kOverlong4 = 1 << 6;     // F0 80..8F
// Two continuations in a row: an error only where the second is not the
// third or fourth byte of a sequence.
constexpr char kTwoContinuations = static_cast<char>(1 << 7);
constexpr char kCarry = kTooShort | kTooLong | kTwoContinuations;

// How far back from `end` the sequence that is cut at `end` begins: the
// position where the byte-wise validation must start again.
std::size_t CharacterBoundary(const unsigned char* text,
                              std::size_t end) noexcept {
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    const unsigned char byte = text[end - back];
    if (byte < 0x80) return end;
    if (byte >= 0xC0) {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return length > back ? end - back : end;
    }
  }
  return end;
}

// A 16-byte table of nibble lookups in both halves of a 32-byte register:
// the byte shuffle looks up within each half.
__attribute__((target("avx2"))) __m256i InBothHalves(__m128i table) noexcept {
  return _mm256_broadcastsi128_si256(table);
}

__attribute__((target("avx2"))) std::size_t ValidatedBlocksAvx2(
    const unsigned char* text, std::size_t size) noexcept {
  const __m256i byte1High = InBothHalves(_mm_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
      kTooLong, kTwoContinuations, kTwoContinuations, kTwoContinuations,
      kTwoContinuations, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1Low = InBothHalves(_mm_setr_epi8(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2,
      kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge));
  constexpr char kContinuation = kTooLong | kOverlong2 | kTwoContinuations;
  const __m256i byte2High = InBothHalves(
      _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                    kTooShort, kTooShort, kTooShort,
                    kContinuation | kOverlong3 | kTooLarge1000 | kOverlong4,
                    kContinuation | kOverlong3 | kTooLarge,
                    kContinuation | kSurrogate | kTooLarge,
                    kContinuation | kSurrogate | kTooLarge, kTooShort,
                    kTooShort, kTooShort, kTooShort));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i highBit = _mm256_set1_epi8(static_cast<char>(0x80));
  // Bytes that start a sequence too long to end in their block.
  const __m256i lastLeads = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
      static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));

  __m256i previous = _mm256_setzero_si256();
  __m256i previousIncomplete = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i input =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    __m256i error;
    if (_mm256_movemask_epi8(input) == 0) {
      error = previousIncomplete;
    } else {
      // The block shifted by one, two and three bytes, the end of the
      // previous block moving in: the byte shift works within each half,
      // so the halves are first put side by side across the boundary.
      const __m256i across = _mm256_permute2x128_si256(previous, input, 0x21);
      const __m256i previous1 = _mm256_alignr_epi8(input, across, 15);
      const __m256i special = _mm256_and_si256(
          _mm256_and_si256(
              _mm256_shuffle_epi8(
                  byte1High,
                  _mm256_and_si256(_mm256_srli_epi16(previous1, 4), lowNibble)),
              _mm256_shuffle_epi8(byte1Low,
                                  _mm256_and_si256(previous1, lowNibble))),
          _mm256_shuffle_epi8(
              byte2High,
              _mm256_and_si256(_mm256_srli_epi16(input, 4), lowNibble)));
      const __m256i previous2 = _mm256_alignr_epi8(input, across, 14);
      const __m256i previous3 = _mm256_alignr_epi8(input, across, 13);
      // Third bytes follow 111_____ two places back, fourth bytes 1111____
      // three places back: there two continuations in a row are right.
      const __m256i thirdOrFourth = _mm256_or_si256(
          _mm256_subs_epu8(previous2, _mm256_set1_epi8(0xE0 - 0x80)),
          _mm256_subs_epu8(previous3, _mm256_set1_epi8(0xF0 - 0x80)));
      error =
          _mm256_xor_si256(_mm256_and_si256(thirdOrFourth, highBit), special);
    }
    if (_mm256_testz_si256(error, error) == 0) break;
    previousIncomplete = _mm256_subs_epu8(input, lastLeads);
    previous = input;
  }
  return CharacterBoundary(text, i);
}

}  // namespace

std::size_t ValidatedBlocksLength(const unsigned char* text,
                                  std::size_t size) noexcept {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  return hasAvx2 ? ValidatedBlocksAvx2(text, size) : 0;
}

#else

std::size_t ValidatedBlocksLength(const unsigned char* /*text*/,
                                  std::size_t /*size*/) noexcept {
  return 0;
}

#endif

}  // namespace varnholt::platform

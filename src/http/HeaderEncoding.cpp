#include "http/HeaderEncoding.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARNHOLT_ENCODE_AVX2 1
#include <immintrin.h>
#endif

namespace varnholt::http {
namespace {

// The escape of each control byte 0x00 to 0x1F: "%" and two lowercase hex
// digits. Entry 9 (the tab) is never used: the tab is copied.
// clang-format off
constexpr const char* _headerEncodingTable[32] = {
    "%00", "%01", "%02", "%03", "%04", "%05", "%06", "%07",
    "%08", "%09", "%0a", "%0b", "%0c", "%0d", "%0e", "%0f",
    "%10", "%11", "%12", "%13", "%14", "%15", "%16", "%17",
    "%18", "%19", "%1a", "%1b", "%1c", "%1d", "%1e", "%1f"};
// clang-format on

constexpr char kDeleteEscape[] = "%7f";
constexpr std::size_t kEscapeLength = 3;

bool NeedsEscape(unsigned char c) noexcept {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

#if defined(VARNHOLT_ENCODE_AVX2)
// The bytes of chunk that are control bytes (the tab included) or 0x7F.
__attribute__((target("avx2"))) __m256i Candidates(__m256i chunk) noexcept {
  const __m256i control =
      _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, _mm256_set1_epi8(0x1F)), chunk);
  return _mm256_or_si256(control,
                         _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(0x7F)));
}

// Skips, 64 bytes at a time, the blocks from `from` on that hold no control
// byte and no 0x7F; returns where the first other block starts.
__attribute__((target("avx2"))) std::size_t SkipPlainBlocksAvx2(
    const char* data, std::size_t size, std::size_t from) noexcept {
  std::size_t i = from;
  for (; i + 64 <= size; i += 64) {
    const __m256i low =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i high =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const __m256i candidates =
        _mm256_or_si256(Candidates(low), Candidates(high));
    if (_mm256_testz_si256(candidates, candidates) == 0) break;
  }
  return i;
}
#endif

// The position of the first byte at or after `from` that needs escaping, or
// size. Header values rarely hold one, so the scan is what Encode costs: it
// skips 64 bytes at a time with AVX2 where the processor has it, then looks
// at 16 bytes at a time with SSE2 for a control byte or 0x7F, and only then
// at single bytes (a tab is a control byte that stays).
std::size_t FindEscape(const char* data, std::size_t size, std::size_t from) {
  std::size_t i = from;
#if defined(VARNHOLT_ENCODE_AVX2)
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2) i = SkipPlainBlocksAvx2(data, size, i);
#endif
#if defined(__SSE2__)
  const __m128i highestControl = _mm_set1_epi8(0x1F);
  const __m128i deleteCharacter = _mm_set1_epi8(0x7F);
  while (i + 16 <= size) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i control =
        _mm_cmpeq_epi8(_mm_min_epu8(chunk, highestControl), chunk);
    const __m128i candidates =
        _mm_or_si128(control, _mm_cmpeq_epi8(chunk, deleteCharacter));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (NeedsEscape(static_cast<unsigned char>(data[at]))) return at;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  while (i < size && !NeedsEscape(static_cast<unsigned char>(data[i]))) ++i;
  return i;
}

}  // namespace

std::string Encode(std::string input) {
  const std::size_t size = input.size();
  std::size_t escape = FindEscape(input.data(), size, 0);
  // Most values hold nothing to escape: they are returned as they came.
  if (escape == size) return input;

  std::string result;
  result.reserve(size + 2 * (size - escape));
  std::size_t copied = 0;
  while (escape < size) {
    const auto c = static_cast<unsigned char>(input[escape]);
    result.append(input, copied, escape - copied);
    result.append(c == 0x7F ? kDeleteEscape : _headerEncodingTable[c],
                  kEscapeLength);
    copied = escape + 1;
    escape = FindEscape(input.data(), size, copied);
  }
  result.append(input, copied, size - copied);
  return result;
}

}  // namespace varnholt::http

/*
 * Converts between UTF-8 and UTF-16 or UTF-32, the latter two as code units or as bytes in either
 * order. Both directions pass through single code points: decoders read units, replace what is no
 * scalar value and append UTF-8, while encoders walk the UTF-8 text and append units. Replacement
 * happens only while decoding; the encoders rely on well-formed input.
 */
#include "platform/windows/Utf16.h"

#include <cstddef>
#include <cstdint>

#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsHighSurrogate(char32_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a scalar value and checks nothing: a surrogate would come out as three bytes that are
// not valid UTF-8, so callers replace those first. U+20AC becomes E2 82 AC.
void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Calls visit with each code point of well-formed UTF-8 text.
template <typename Visit>
void ForEachCodePoint(std::string_view utf8, Visit visit) {
  // Read as unsigned, because with a signed char the lead bytes from 0x80 up would be negative and
  // fail the comparisons below.
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    char32_t codePoint = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      codePoint = lead & 0x07;
      length = 4;
    } else if (lead >= 0xE0) {
      codePoint = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      codePoint = lead & 0x1F;
      length = 2;
    }
    // The test against size keeps a sequence cut off at the end of the text from being read past
    // it.
    for (std::size_t k = 1; k < length && i + k < size; ++k) {
      codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    }
    visit(codePoint);
    i += length;
  }
}

void AppendUtf16(char32_t codePoint, std::wstring& out) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<wchar_t>(codePoint));
  } else {
    // The 20-bit offset is split into two halves of 10 bits: U+1F600 gives 0xF600, whose halves
    // 0x3D and 0x200 make the pair D83D DE00.
    const char32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
  }
}

// Decodes UTF-16 from code units that read(i) delivers, count of them.
template <typename Read>
std::string DecodeUtf16Units(std::size_t count, Read read) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = read(i);
    // The bound is tested before read(i + 1), so a high surrogate in last place falls through to
    // the replacement. A low unit may be read more than once, so read must give the same result
    // each time.
    if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(read(i + 1))) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (read(i + 1) - 0xDC00),
                 out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // Consumes just the one unit, so a normal character after a lone high surrogate is still
      // decoded.
      AppendUtf8(kReplacementCharacter, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

// Gathers the most significant byte first, walking backwards through little-endian input: AC 20
// gives 0x20AC. The caller must ensure that offset + width lies within bytes.
char32_t ReadUnit(std::string_view bytes, std::size_t offset, std::size_t width,
                  bool bigEndian) noexcept {
  char32_t value = 0;
  for (std::size_t k = 0; k < width; ++k) {
    const auto byte = static_cast<unsigned char>(
        bytes[offset + (bigEndian ? k : width - 1 - k)]);
    value = (value << 8) | byte;
  }
  return value;
}

void AppendUnit(std::uint32_t value, std::size_t width, bool bigEndian,
                std::string& out) {
  for (std::size_t k = 0; k < width; ++k) {
    // The mirror of ReadUnit: 0x20AC in two bytes is shifted by 8 and then 0 for big-endian,
    // giving 20 AC, and the other way round for little-endian.
    const std::size_t shift = 8 * (bigEndian ? width - 1 - k : k);
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

}  // namespace

std::wstring Utf8ToUtf16(std::string_view utf8) {
  std::wstring out;
  // Enough for well-formed text, since no code point takes more UTF-16 units than UTF-8 bytes.
  out.reserve(utf8.size());
  ForEachCodePoint(utf8,
                   [&out](char32_t codePoint) { AppendUtf16(codePoint, out); });
  return out;
}

UnicodeString Utf16ToUtf8(std::wstring_view utf16) {
  return UnicodeString::fromValidUtf8(DecodeUtf16Units(
      utf16.size(),
      [utf16](std::size_t i) { return static_cast<char32_t>(utf16[i]); }));
}

UnicodeString DecodeUtf16Bytes(std::string_view bytes, bool bigEndian) {
  std::string out = DecodeUtf16Units(bytes.size() / 2, [&](std::size_t i) {
    return ReadUnit(bytes, 2 * i, 2, bigEndian);
  });
  // The division above drops an odd last byte, which is accounted for here. A lone high surrogate
  // before it gets its own replacement.
  if (bytes.size() % 2 != 0) AppendUtf8(kReplacementCharacter, out);
  return UnicodeString::fromValidUtf8(std::move(out));
}

UnicodeString DecodeUtf32Bytes(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // Written as a sum because bytes.size() - 4 would wrap around for input shorter than four bytes.
  for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
    const char32_t value = ReadUnit(bytes, offset, 4, bigEndian);
    // UTF-32 has no surrogate pairs, so a surrogate value is replaced even when a matching one
    // follows.
    const bool scalar = value <= kLastCodePoint && !IsHighSurrogate(value) &&
                        !IsLowSurrogate(value);
    AppendUtf8(scalar ? value : kReplacementCharacter, out);
  }
  if (bytes.size() % 4 != 0) AppendUtf8(kReplacementCharacter, out);
  return UnicodeString::fromValidUtf8(std::move(out));
}

std::string EncodeUtf16Bytes(std::string_view utf8, bool bigEndian) {
  std::string out;
  // An upper bound, reached by ASCII text, where each byte becomes one two-byte unit.
  out.reserve(2 * utf8.size());
  for (const wchar_t unit : Utf8ToUtf16(utf8)) {
    AppendUnit(static_cast<std::uint16_t>(unit), 2, bigEndian, out);
  }
  return out;
}

std::string EncodeUtf32Bytes(std::string_view utf8, bool bigEndian) {
  std::string out;
  out.reserve(4 * utf8.size());
  ForEachCodePoint(utf8, [&](char32_t codePoint) {
    AppendUnit(codePoint, 4, bigEndian, out);
  });
  return out;
}

}  // namespace varnholt::platform

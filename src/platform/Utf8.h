#ifndef VARNHOLT_PLATFORM_UTF8_H_
#define VARNHOLT_PLATFORM_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// U+FFFD, which stands for what could not be decoded, and its UTF-8 bytes.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char kReplacementCharacterUtf8[] = "\xEF\xBF\xBD";

// Whether every byte of text is ASCII.
bool IsAscii(std::string_view text) noexcept;

// Length of the longest prefix of text that is well-formed UTF-8.
std::size_t ValidUtf8PrefixLength(std::string_view text) noexcept;

// Appends text to out, replacing each maximal ill-formed subsequence by
// U+FFFD (the practice the Unicode standard recommends).
void AppendUtf8WithReplacement(std::string_view text, std::string& out);

// Takes bytes meant to be UTF-8 as Unicode text; ill-formed sequences become
// U+FFFD. Well-formed input is moved, not copied.
UnicodeString DecodeUtf8(std::string bytes);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_UTF8_H_

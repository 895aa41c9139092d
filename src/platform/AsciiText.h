#ifndef VARNHOLT_PLATFORM_ASCIITEXT_H_
#define VARNHOLT_PLATFORM_ASCIITEXT_H_

#include <string>
#include <string_view>

namespace varnholt::platform {

// Case and blanks of protocol text (header names, schemes, charset and
// coding names), which compares without regard to the case of its ASCII
// letters. Bytes outside ASCII are left as they are.

// c with an ASCII capital letter made small; any other byte unchanged.
constexpr char AsciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// text with its ASCII capital letters made small.
std::string AsciiLowered(std::string_view text);

// Whether text starts with prefix but for the case of ASCII letters.
bool StartsWithIgnoringAsciiCase(std::string_view text,
                                 std::string_view prefix) noexcept;

// Whether a and b are the same but for the case of ASCII letters. Inline:
// most comparisons (a header name against the few the client looks for)
// end at the lengths.
inline bool EqualsIgnoringAsciiCase(std::string_view a,
                                    std::string_view b) noexcept {
  return a.size() == b.size() && StartsWithIgnoringAsciiCase(a, b);
}

// text without the spaces and tabs at either end (HTTP's optional
// whitespace).
std::string_view TrimmedBlanks(std::string_view text) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_ASCIITEXT_H_

// Hexadecimal text for the Windows suite and its test server, so that bytes
// pass between them unchanged by any code page.

#ifndef VARNHOLT_TESTS_SUPPORT_HEXTEXT_H_
#define VARNHOLT_TESTS_SUPPORT_HEXTEXT_H_

#include <string>
#include <string_view>

namespace varnholt_test {

// The value of one hexadecimal digit (either case), or -1 for another
// character.
int HexDigitValue(char c);

// Two lowercase digits a byte.
std::string HexEncoded(std::string_view bytes);

// The bytes that pairs of digits stand for; a trailing odd digit is dropped.
std::string HexDecoded(std::string_view hex);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_HEXTEXT_H_

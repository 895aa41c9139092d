#include "http/HeaderEncoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CaseName.h"

namespace varnholt::http {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

// The escape every single byte must get, written out from the rule: control
// bytes but the tab and 0x7F become "%xx" (lowercase hex), all else stays.
std::string ExpectedEscape(unsigned char byte) {
  if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02x", byte);
    return escape;
  }
  return std::string(1, static_cast<char>(byte));
}

TEST(EncodeTest, EscapesEachByteValueByTheRule) {
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const std::string input(1, static_cast<char>(byte));
    EXPECT_EQ(ExpectedEscape(byte), Encode(input)) << "byte " << value;
    // The same byte between other characters escapes the same way.
    EXPECT_EQ("x" + ExpectedEscape(byte) + "y", Encode("x" + input + "y"))
        << "byte " << value;
  }
}

// Long values are scanned by blocks of 64 and 16 bytes: a byte is escaped
// by the same rule at every offset of a value, wherever it falls in a block,
// and after a tab that the scan of its block has stopped at.
TEST(EncodeTest, EscapesEachByteValueAtEveryOffsetOfALongValue) {
  const std::size_t length = 200;
  for (const bool withTab : {false, true}) {
    std::string plain(length, 'v');
    if (withTab) plain[3] = '\t';
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<unsigned char>(value);
      for (std::size_t at = 0; at < length; ++at) {
        std::string input = plain;
        input[at] = static_cast<char>(byte);
        const std::string expected =
            plain.substr(0, at) + ExpectedEscape(byte) + plain.substr(at + 1);
        ASSERT_EQ(expected, Encode(input)) << "byte " << value << " at " << at
                                           << (withTab ? ", tab at 3" : "");
      }
    }
  }
}

TEST(EncodeTest, EscapesTheWellKnownControlCharacters) {
  EXPECT_EQ("%00", Encode(std::string(1, '\0')));
  EXPECT_EQ("%0a", Encode("\n"));
  EXPECT_EQ("%0d", Encode("\r"));
  EXPECT_EQ("%1f", Encode("\x1f"));
  EXPECT_EQ("%7f", Encode("\x7f"));
}

struct EncodeCase {
  const char* what;
  std::string input;
  std::string expected;
};

class EncodeCasesTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCasesTest, GivesTheEscapedForm) {
  EXPECT_EQ(GetParam().expected, Encode(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(
    Values, EncodeCasesTest,
    testing::Values(
        EncodeCase{"empty", "", ""},
        EncodeCase{"line break", "a\r\nb", "a%0d%0ab"},
        EncodeCase{"injected header", "v\r\nSet-Cookie: x=1",
                   "v%0d%0aSet-Cookie: x=1"},
        EncodeCase{"NUL in the middle", std::string("ab\0cd", 5), "ab%00cd"},
        EncodeCase{"NUL at both ends", std::string("\0x\0", 3), "%00x%00"},
        EncodeCase{"tab", "a\tb", "a\tb"},
        EncodeCase{"percent sign", "100%", "100%"},
        EncodeCase{"already escaped text", "%0a", "%0a"},
        EncodeCase{"printable ASCII", " !~azAZ09:;\"", " !~azAZ09:;\""},
        EncodeCase{"UTF-8 bytes", "\xC3\xA9\xE2\x82\xAC",
                   "\xC3\xA9\xE2\x82\xAC"},
        EncodeCase{"Latin-1 byte", "caf\xE9", "caf\xE9"},
        EncodeCase{"only controls", "\x01\x02\x7f", "%01%02%7f"}),
    varnholt_test::NameCaseByWhat());

TEST(EncodeTest, ResultIsAtMostThreeTimesTheInput) {
  const std::string allControls(1000, '\n');
  const std::string encoded = Encode(allControls);
  EXPECT_EQ(3 * allControls.size(), encoded.size());
  for (std::size_t i = 0; i < encoded.size(); i += 3) {
    ASSERT_EQ("%0a", encoded.substr(i, 3)) << "at " << i;
  }
}

}  // namespace
}  // namespace varnholt::http

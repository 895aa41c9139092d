#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "platform/PlatformException.h"
#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kEAcute = "\xC3\xA9";    // é
const std::string kEuro = "\xE2\x82\xAC";  // €
const std::string kLStroke = "\xC5\x81";   // Ł

struct DecodeCase {
  const char* what;
  std::string codeset;
  std::string bytes;
  std::string expectedUtf8;
};

class MultiByteToUnicodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(MultiByteToUnicodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(c.expectedUtf8,
            MultiByteToUnicode(c.bytes, TextEncoding::Named(c.codeset)).utf8());
}

INSTANTIATE_TEST_SUITE_P(
    Codesets, MultiByteToUnicodeTest,
    testing::Values(
        DecodeCase{"utf8 valid", "UTF-8", "caf" + kEAcute, "caf" + kEAcute},
        DecodeCase{"utf8 other spelling", "utf8", kEuro, kEuro},
        DecodeCase{"utf8 invalid byte", "UTF-8", "a\xE9z", "a" + kFffd + "z"},
        DecodeCase{"latin1", "ISO-8859-1", "caf\xE9", "caf" + kEAcute},
        DecodeCase{"latin1 keeps NUL", "ISO-8859-1", std::string("a\0b", 3),
                   std::string("a\0b", 3)},
        DecodeCase{"cp1252 euro", "WINDOWS-1252", "\x80", kEuro},
        DecodeCase{"ascii invalid high byte", "ANSI_X3.4-1968", "a\xE9z",
                   "a" + kFffd + "z"},
        DecodeCase{"utf16le", "UTF-16LE", std::string("h\0\xE9\0", 4),
                   "h" + kEAcute},
        DecodeCase{"utf16le odd length", "UTF-16LE", std::string("h\0i", 3),
                   "h" + kFffd},
        DecodeCase{"utf16le lone surrogate stays aligned", "UTF-16LE",
                   std::string("\x00\xD8"
                               "a\0",
                               4),
                   kFffd + "a"},
        DecodeCase{"utf16be", "UTF-16BE", std::string("\0h\x20\xAC", 4),
                   "h" + kEuro},
        DecodeCase{"utf32le", "UTF-32LE", std::string("\xAC\x20\0\0", 4),
                   kEuro},
        DecodeCase{"shift_jis", "SHIFT_JIS", "\x82\xA0", "\xE3\x81\x82"}),
    varnholt_test::NameCaseByWhat());

TEST(MultiByteToUnicodeErrorTest, RefusesAnUnknownCodeset) {
  EXPECT_THROW(MultiByteToUnicode("x", TextEncoding::Named("NO-SUCH-CODESET")),
               PlatformException);
}

struct EncodeCase {
  const char* what;
  std::string codeset;
  std::string utf8;
  std::string expected;
};

class UnicodeToMultiByteTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(UnicodeToMultiByteTest, EncodesWithoutBestFit) {
  const EncodeCase& c = GetParam();
  const std::optional<std::string> encoded =
      UnicodeToMultiByte(DecodeUtf8(c.utf8), TextEncoding::Named(c.codeset));
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(c.expected, *encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Codesets, UnicodeToMultiByteTest,
    testing::Values(
        EncodeCase{"empty", "ISO-8859-1", "", ""},
        EncodeCase{"utf8 unchanged", "UTF-8", kEAcute + kEuro + kLStroke,
                   kEAcute + kEuro + kLStroke},
        EncodeCase{"latin1 keeps e acute, euro and L stroke become question "
                   "marks",
                   "ISO-8859-1", kEAcute + kEuro + kLStroke, "\xE9??"},
        EncodeCase{"cp1252 has the euro", "WINDOWS-1252", kEAcute + kEuro,
                   "\xE9\x80"},
        EncodeCase{"ascii", "ANSI_X3.4-1968", "a" + kEAcute + "b", "a?b"},
        EncodeCase{"four byte character is one question mark", "ISO-8859-1",
                   "x\xF0\x9F\x98\x80y", "x?y"},
        EncodeCase{"NUL is converted", "ISO-8859-1", std::string("a\0b", 3),
                   std::string("a\0b", 3)},
        EncodeCase{"cyrillic in latin1", "ISO-8859-1", "\xD0\x96\xD0\xB8",
                   "??"},
        EncodeCase{"cyrillic in cp1251", "WINDOWS-1251", "\xD0\x96\xD0\xB8",
                   "\xC6\xE8"},
        // U+E0000 and U+E007F, the first and last tag characters: a codeset
        // without them gives a question mark, as for any other character.
        EncodeCase{"tag characters in latin1 are question marks", "ISO-8859-1",
                   "a\xF3\xA0\x80\x80"
                   "b\xF3\xA0\x81\xBF",
                   "a?b?"},
        EncodeCase{"tag character in shift_jis is a question mark", "SHIFT_JIS",
                   "\xF3\xA0\x80\x81\xE3\x81\x82", "?\x82\xA0"},
        EncodeCase{"tag character in utf16 is kept", "UTF-16LE",
                   "\xF3\xA0\x80\x80", std::string("\x40\xDB\x00\xDC", 4)}),
    varnholt_test::NameCaseByWhat());

TEST(UnicodeToMultiByteErrorTest, ReportsAnUnknownCodesetAsFailure) {
  EXPECT_FALSE(UnicodeToMultiByte(DecodeUtf8("x"),
                                  TextEncoding::Named("NO-SUCH-CODESET")));
}

TEST(TextEncodingTest, KnowsTheSpellingsOfUtf8) {
  EXPECT_TRUE(TextEncoding::Named("UTF-8").namesUtf8());
  EXPECT_TRUE(TextEncoding::Named("utf-8").namesUtf8());
  EXPECT_TRUE(TextEncoding::Named("UTF8").namesUtf8());
  EXPECT_FALSE(TextEncoding::Named("UTF-16").namesUtf8());
  EXPECT_FALSE(TextEncoding::Named("UTF-8//TRANSLIT").namesUtf8());
  EXPECT_FALSE(TextEncoding::Named("").namesUtf8());
}

}  // namespace
}  // namespace varnholt::platform

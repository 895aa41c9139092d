/*
 * Checks how byte strings are judged and repaired as UTF-8. A table of inputs goes through the
 * decoder, the appending replacer and the prefix scanner together, so the three have to agree on
 * what is ill-formed. The other tests take one function at a time: the scanner must give the
 * offset of the first bad sequence, and the ASCII check must notice a single high byte. Their
 * loops move that byte or sequence through many offsets and lengths, since code that works in
 * blocks can go wrong at one alignment only.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

// U+FFFD, the replacement character, in UTF-8. It takes three bytes, so replacing a single bad
// byte makes the text longer.
const std::string kFffd = "\xEF\xBF\xBD";

// A case counts as well-formed exactly when `expected` equals `input`; the test derives this and
// has no separate flag.
struct Utf8Case {
  const char* what;
  std::string input;
  std::string expected;  // the input with ill-formed parts replaced
};

class Utf8ReplacementTest : public testing::TestWithParam<Utf8Case> {};

// An ill-formed stretch gives one U+FFFD for each longest piece that could still begin a
// character. E2 82 before "z" is one such piece and gives one; in E0 80 AF the 80 may not follow
// E0, so the three bytes give three.
TEST_P(Utf8ReplacementTest, ReplacesEachMaximalIllFormedSubpart) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(c.expected, DecodeUtf8(c.input).utf8());
  // Starts with text already in place, so that overwriting the target instead of appending to it
  // would show.
  std::string appended = "<";
  AppendUtf8WithReplacement(c.input, appended);
  EXPECT_EQ("<" + c.expected, appended);
  // Replacement changes every ill-formed input of the table, so equality means well-formed. For C0
  // AF the expected text differs, and the valid prefix must then be shorter than the input's 2
  // bytes.
  const bool wellFormed = c.input == c.expected;
  EXPECT_EQ(wellFormed, ValidUtf8PrefixLength(c.input) == c.input.size());
}

// Expectations follow the table of well-formed sequences and the
// substitution practice of the Unicode standard (chapter 3).
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8ReplacementTest,
    testing::Values(
        Utf8Case{"empty", "", ""},
        Utf8Case{"ascii", "plain text 123", "plain text 123"},
        Utf8Case{"NUL is a character", std::string("a\0b", 3),
                 std::string("a\0b", 3)},
        Utf8Case{"two byte", "\xC3\xA9", "\xC3\xA9"},
        Utf8Case{"three byte", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        Utf8Case{"four byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Utf8Case{"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        Utf8Case{"lone continuation", "a\x80z", "a" + kFffd + "z"},
        Utf8Case{"invalid byte FF", "\xFF", kFffd},
        Utf8Case{"truncated two byte at end", "ab\xC3", "ab" + kFffd},
        Utf8Case{"truncated three byte is one subpart", "\xE2\x82z",
                 kFffd + "z"},
        Utf8Case{"truncated four byte is one subpart", "\xF0\x9F\x98", kFffd},
        Utf8Case{"overlong slash", "\xC0\xAF", kFffd + kFffd},
        Utf8Case{"overlong three byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        Utf8Case{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80",
                 kFffd + kFffd + kFffd + kFffd},
        Utf8Case{"Latin-1 text", "caf\xE9!", "caf" + kFffd + "!"},
        Utf8Case{"long ASCII run then error",
                 std::string(37, 'x') + "\xC3(" + std::string(20, 'y'),
                 std::string(37, 'x') + kFffd + "(" + std::string(20, 'y')}),
    varnholt_test::NameCaseByWhat());

TEST(Utf8Test, ValidPrefixStopsAtTheFirstIllFormedByte) {
  // The literal is split because "\xFFdef" would read d, e and f as further hex digits of the
  // escape.
  EXPECT_EQ(3u, ValidUtf8PrefixLength("abc\xFF"
                                      "def"));
  // C3 A9 is complete, but the last C3 lacks its continuation byte, so the prefix ends at 2 and
  // not at 3.
  EXPECT_EQ(2u, ValidUtf8PrefixLength("\xC3\xA9\xC3"));
  EXPECT_EQ(0u, ValidUtf8PrefixLength("\x80"));
}

// Whole ASCII runs are checked 16 and 8 bytes at a time: a byte from 0x80
// up is found at every offset.
TEST(Utf8Test, IsAsciiFindsANonAsciiByteAtEveryOffset) {
  EXPECT_TRUE(IsAscii(""));
  // Up to 39 bytes: two blocks of 16 and a rest of 7, so block and leftover handling both get
  // every offset.
  for (std::size_t length = 1; length < 40; ++length) {
    // 7F is the highest ASCII byte, which catches a limit that is one too low.
    const std::string ascii(length, '\x7F');
    EXPECT_TRUE(IsAscii(ascii)) << length << " bytes";
    for (std::size_t offset = 0; offset < length; ++offset) {
      // The lowest and the highest byte value with the top bit set.
      for (const char high : {'\x80', '\xFF'}) {
        std::string text = ascii;
        text[offset] = high;
        EXPECT_FALSE(IsAscii(text)) << "offset " << offset << " of " << length;
      }
    }
  }
}

// Long texts go through the validation by blocks of 32 bytes: every
// ill-formed sequence is found at every offset, after prefixes of every kind
// of character, whether it falls inside a block or across two.
TEST(Utf8Test, FindsEachErrorAtEveryOffsetOfALongText) {
  // ED 9F BF is U+D7FF, the last code point before the surrogates, and F4 8F BF BF is U+10FFFF.
  // Both lie right beside a limit that the second byte decides.
  const std::string characters[] = {"a",
                                    "\xC3\xA9",
                                    "\xE2\x82\xAC",
                                    "\xF0\x9F\x98\x80",
                                    "\xED\x9F\xBF",
                                    "\xF4\x8F\xBF\xBF"};
  // Every entry is wrong from its first byte on, also when the tail's "t" follows it. An entry
  // that began with a complete character would lengthen the valid prefix and break the
  // expectations below.
  const std::string illFormed[] = {"\x80",
                                   "\xBF",
                                   "\xC0\xAF",
                                   "\xC1\x81",
                                   "\xC3",
                                   "\xC3z",
                                   "\xE0\x80\x80",
                                   "\xE0\x9F\xBF",
                                   "\xE2\x82",
                                   "\xE2\x82z",
                                   "\xED\xA0\x80",
                                   "\xED\xBF\xBF",
                                   "\xF0\x8F\xBF\xBF",
                                   "\xF0\x9F\x98",
                                   "\xF4\x90\x80\x80",
                                   "\xF5\x80\x80\x80",
                                   "\xFF",
                                   "\xFE"};
  for (const std::string& character : characters) {
    // Runs past 64, so errors fall on both sides of the block boundaries at 32 and 64.
    for (std::size_t length = 0; length < 70; ++length) {
      // Holds whole characters only, so it may overshoot `length`: with a four-byte character,
      // lengths 1 to 4 all give 4 bytes. The checks therefore use prefix.size().
      std::string prefix;
      while (prefix.size() < length) prefix += character;
      // Longer than a block of 32, so that the start of a bad sequence is not left to the handling
      // of the last few bytes.
      const std::string tail(40, 't');
      EXPECT_EQ(prefix.size() + tail.size(),
                ValidUtf8PrefixLength(prefix + tail))
          << "well-formed, " << prefix.size() << " bytes of " << character;
      for (const std::string& bad : illFormed) {
        const std::string withBad = prefix + bad;
        EXPECT_EQ(prefix.size(), ValidUtf8PrefixLength(withBad + tail))
            << testing::PrintToString(bad) << " after " << prefix.size()
            << " bytes";
        // Without the tail, a truncated sequence is cut off by the end of the text and not by a
        // following "t".
        EXPECT_EQ(prefix.size(), ValidUtf8PrefixLength(withBad))
            << testing::PrintToString(bad) << " at the end after "
            << prefix.size() << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace varnholt::platform

#include "platform/HeaderName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace varnholt::platform {
namespace {

TEST(IsHttpTokenTest, AcceptsTokens) {
  for (const std::string name : {"Accept", "X-Request-Id", "content-type", "a",
                                 "0", "!#$%&'*+-.^_`|~", "Authorization"}) {
    EXPECT_TRUE(IsHttpToken(name)) << name;
  }
}

TEST(IsHttpTokenTest, RefusesEverythingElse) {
  const std::string refused[] = {"",
                                 "Bad Name",
                                 "X\r\nInjected",
                                 "X\n",
                                 "Name:",
                                 "a:b",
                                 "a\tb",
                                 std::string("a\0b", 3),
                                 "caf\xC3\xA9",
                                 "\xE9",
                                 "(comment)",
                                 "a,b",
                                 "a;b",
                                 "a\"b",
                                 "a/b",
                                 "[x]",
                                 "{x}",
                                 "a=b",
                                 "a?b",
                                 "a@b",
                                 "a\\b",
                                 "\x7f"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(IsHttpToken(name)) << testing::PrintToString(name);
  }
}

TEST(IsHttpTokenTest, AgreesWithTheTokenAlphabetForEveryByte) {
  const std::string alphabet =
      "!#$%&'*+-.^_`|~0123456789"
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int value = 0; value < 256; ++value) {
    const std::string name(1, static_cast<char>(value));
    const bool inAlphabet =
        value != 0 &&
        alphabet.find(static_cast<char>(value)) != std::string::npos;
    EXPECT_EQ(inAlphabet, IsHttpToken(name)) << "byte " << value;
  }
}

struct FieldCase {
  const char* what;
  std::string_view line;
  std::string_view name;
  std::string_view value;
};

const FieldCase _fieldCases[] = {
    {"a field with its line end", "Content-Length: 90\r\n", "Content-Length",
     "90"},
    {"a bare LF line end", "Location: /next\n", "Location", "/next"},
    {"no line end", "Keep-Alive:timeout=5", "Keep-Alive", "timeout=5"},
    {"blanks around the value", "Server: \t nginx \t\r\n", "Server", "nginx"},
    {"an empty value", "X-Empty:\r\n", "X-Empty", ""},
    {"a value of blanks", "X-Blank:  \t \r\n", "X-Blank", ""},
    {"a colon in the value", "Date: Fri, 25 Dec 2026 09:00:00 GMT\r\n", "Date",
     "Fri, 25 Dec 2026 09:00:00 GMT"},
    {"a CR inside the value stays", "X-Odd: a\rb\r\n", "X-Odd", "a\rb"},
    {"more than one line end", "X-Ends: v\r\r\n\n", "X-Ends", "v"},
};

TEST(HeaderLineFieldTest, SplitsNameAndTrimmedValue) {
  for (const FieldCase& fieldCase : _fieldCases) {
    const std::optional<HeaderField> field = HeaderLineField(fieldCase.line);
    ASSERT_TRUE(field.has_value()) << fieldCase.what;
    EXPECT_EQ(fieldCase.name, field->name) << fieldCase.what;
    EXPECT_EQ(fieldCase.value, field->value) << fieldCase.what;
  }
}

TEST(HeaderLineFieldTest, FindsNoFieldWithoutAColon) {
  for (const std::string_view line : {"\r\n", "HTTP/1.1 200 OK\r\n", ""}) {
    EXPECT_FALSE(HeaderLineField(line).has_value())
        << testing::PrintToString(std::string(line));
  }
}

TEST(SameHeaderNameTest, IgnoresOnlyTheCaseOfAsciiLetters) {
  EXPECT_TRUE(SameHeaderName("content-length", "Content-Length"));
  EXPECT_TRUE(SameHeaderName("KEEP-ALIVE", "Keep-Alive"));
  EXPECT_FALSE(SameHeaderName("Content-Length-X", "Content-Length"));
  EXPECT_FALSE(SameHeaderName("Content-Lengt", "Content-Length"));
  EXPECT_FALSE(SameHeaderName("Content_Length", "Content-Length"));
  EXPECT_FALSE(SameHeaderName("Loc\xC1tion", "Location"));
  EXPECT_TRUE(SameHeaderName("", ""));
}

}  // namespace
}  // namespace varnholt::platform

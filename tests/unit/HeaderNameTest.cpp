#include "platform/HeaderName.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace varnholt::platform

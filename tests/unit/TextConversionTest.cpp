#include "http/TextConversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "EnvironmentOverride.h"
#include "LocaleSupport.h"
#include "platform/Utf8.h"

namespace varnholt::http {
namespace {

using varnholt_test::EnvironmentOverride;
using varnholt_test::GetLatin1Locale;
using varnholt_test::ScopedThreadLocale;

const std::string kEAcute = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kFffd = "\xEF\xBF\xBD";

TEST(NarrowTextTest, ReadsTheSystemEncoding) {
  const auto& latin1 = GetLatin1Locale();
  {
    const EnvironmentOverride environment(
        {{"LOCPATH", latin1.path.c_str()}, {"LC_ALL", latin1.name.c_str()}});
    EXPECT_EQ("caf" + kEAcute, NarrowText().read("caf\xE9").utf8());
  }
  const EnvironmentOverride environment({{"LC_ALL", "C"}});
  EXPECT_EQ("caf" + kEAcute, NarrowText().read("caf" + kEAcute).utf8());
  EXPECT_EQ("caf" + kFffd, NarrowText().read("caf\xE9").utf8());
}

// One call's texts all use one encoding: the one the environment named
// when the call began.
TEST(NarrowTextTest, KeepsTheEncodingItWasMadeWith) {
  const auto& latin1 = GetLatin1Locale();
  std::optional<NarrowText> text;
  {
    const EnvironmentOverride environment(
        {{"LOCPATH", latin1.path.c_str()}, {"LC_ALL", latin1.name.c_str()}});
    text.emplace();
  }
  const EnvironmentOverride utf8({{"LC_ALL", "C"}});
  EXPECT_EQ("caf" + kEAcute, text->read("caf\xE9").utf8());
  // The process never called setlocale, so the thread's encoding is the
  // system's too: the one of the environment when the text was made.
  EXPECT_EQ("caf\xE9", text->write(platform::DecodeUtf8("caf" + kEAcute)));
  EXPECT_EQ("caf" + kFffd, NarrowText().read("caf\xE9").utf8());
}

TEST(NarrowTextTest, ConvertsTheWholeTextNulIncluded) {
  const EnvironmentOverride environment({{"LC_ALL", "C"}});
  const std::string withNul("{\"a\":\"\0\"}", 9);
  EXPECT_EQ(withNul, NarrowText().read(withNul).utf8());
}

TEST(NarrowTextWriteTest, WritesTheThreadEncodingWithoutBestFit) {
  const auto& latin1 = GetLatin1Locale();
  const EnvironmentOverride environment({{"LC_ALL", "C"}});
  const platform::UnicodeString text =
      platform::DecodeUtf8(kEAcute + kEuro + "\xC5\x81");
  EXPECT_EQ(kEAcute + kEuro + "\xC5\x81", NarrowText().write(text));
  const ScopedThreadLocale locale(latin1.name.c_str(), latin1.path);
  ASSERT_TRUE(locale.loaded());
  EXPECT_EQ("\xE9??", NarrowText().write(text));
  EXPECT_EQ("", NarrowText().write(platform::UnicodeString()));
}

TEST(NarrowTextWriteTest, FailureMessageIsThePlatformText) {
  EXPECT_STREQ(
      "Conversion from WideChar to MultiByte failed.  Please check the "
      "content of the string and/or locale settings.",
      kConversionFailureMessage);
}

}  // namespace
}  // namespace varnholt::http

/*
 * Checks which encoding is derived from the environment's locale variables and which from the
 * calling thread's locale. Each test sets the variables through scoped overrides, and the thread
 * tests pass SystemEncoding() in as the fallback.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include "EnvironmentOverride.h"
#include "LocaleSupport.h"

namespace varnholt::platform {
namespace {

using varnholt_test::EnvironmentOverride;
using varnholt_test::GetLatin1Locale;
using varnholt_test::ScopedThreadLocale;

TEST(SystemCodesetTest, CAndPosixCountAsUtf8) {
  // An empty LC_ALL counts as not set, so with the other two null it ends at the C locale as well.
  for (const char* name : {"C", "POSIX", ""}) {
    const EnvironmentOverride environment(
        {{"LC_ALL", name}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}});
    EXPECT_EQ("UTF-8", SystemEncoding().name()) << "LC_ALL=" << name;
  }
  const EnvironmentOverride none(
      {{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}});
  EXPECT_EQ("UTF-8", SystemEncoding().name());
}

TEST(SystemCodesetTest, ReadsTheLocaleTheEnvironmentNames) {
  const auto& latin1 = GetLatin1Locale();
  // LC_ALL wins over LC_CTYPE, which wins over LANG.
  const EnvironmentOverride environment({{"LOCPATH", latin1.path.c_str()},
                                         {"LC_ALL", nullptr},
                                         {"LC_CTYPE", latin1.name.c_str()},
                                         {"LANG", "C.UTF-8"}});
  EXPECT_EQ("ISO-8859-1", SystemEncoding().name());
  {
    // LC_CTYPE still names the Latin-1 locale here, so UTF-8 can only come from LC_ALL.
    const EnvironmentOverride all({{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ("UTF-8", SystemEncoding().name());
  }
  {
    // Without LC_CTYPE, LANG is next in line.
    const EnvironmentOverride lang({{"LC_CTYPE", nullptr}});
    EXPECT_EQ("UTF-8", SystemEncoding().name());
  }
  // With both inner overrides gone the first answer must return, which a result cached from an
  // earlier call would break.
  EXPECT_EQ("ISO-8859-1", SystemEncoding().name());
}

TEST(SystemCodesetTest, AnUnknownLocaleCountsAsC) {
  const EnvironmentOverride environment({{"LC_ALL", "xx_YY.NO-SUCH-CODESET"}});
  EXPECT_EQ("UTF-8", SystemEncoding().name());
}

TEST(ThreadCodesetTest, FollowsTheThreadLocale) {
  const auto& latin1 = GetLatin1Locale();
  // The system's encoding differs from the thread's, so the result shows which of the two was
  // used.
  const EnvironmentOverride environment({{"LC_ALL", "C.UTF-8"}});
  const ScopedThreadLocale locale(latin1.name.c_str(), latin1.path);
  ASSERT_TRUE(locale.loaded());
  EXPECT_EQ("ISO-8859-1", ThreadEncoding(SystemEncoding()).name());
}

TEST(ThreadCodesetTest, FallsBackToTheSystemCodesetForC) {
  const auto& latin1 = GetLatin1Locale();
  const EnvironmentOverride environment(
      {{"LOCPATH", latin1.path.c_str()}, {"LC_ALL", latin1.name.c_str()}});
  // The process never called setlocale: its locale is C.
  EXPECT_EQ("ISO-8859-1", ThreadEncoding(SystemEncoding()).name());
  // Now the thread has a C locale set explicitly, which must fall back just like the untouched one
  // above.
  const ScopedThreadLocale locale("C", latin1.path);
  ASSERT_TRUE(locale.loaded());
  EXPECT_EQ("ISO-8859-1", ThreadEncoding(SystemEncoding()).name());
}

}  // namespace
}  // namespace varnholt::platform

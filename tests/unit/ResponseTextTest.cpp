#include "platform/ResponseText.h"

#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kEAcute = "\xC3\xA9";

struct BodyCase {
  const char* what;
  std::string contentType;
  std::string body;
  std::string expectedUtf8;
};

class DecodeResponseBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(DecodeResponseBodyTest, DecodesByCharsetThenMarkThenUtf8) {
  const BodyCase& c = GetParam();
  EXPECT_EQ(c.expectedUtf8, DecodeResponseBody(c.body, c.contentType).utf8());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeResponseBodyTest,
    testing::Values(
        BodyCase{"no content type is utf8", "", "caf" + kEAcute,
                 "caf" + kEAcute},
        BodyCase{"no charset is utf8", "application/json", kEAcute, kEAcute},
        BodyCase{"empty body", "text/plain; charset=iso-8859-1", "", ""},
        BodyCase{"invalid utf8 replaced", "application/json", "a\xE9",
                 "a" + kFffd},
        BodyCase{"latin1 charset", "text/plain; charset=iso-8859-1", "\xE9",
                 kEAcute},
        BodyCase{"quoted charset", "text/plain; charset=\"ISO-8859-1\"", "\xE9",
                 kEAcute},
        BodyCase{"charset name case and spacing",
                 "text/plain ;  CharSet = Iso-8859-1 ; format=flowed", "\xE9",
                 kEAcute},
        BodyCase{"charset after another parameter",
                 "text/plain; format=fixed; charset=windows-1252", "\x80",
                 "\xE2\x82\xAC"},
        BodyCase{"utf8 mark chooses and is dropped", "text/plain",
                 "\xEF\xBB\xBF"
                 "ok",
                 "ok"},
        BodyCase{"utf16le mark", "", std::string("\xFF\xFEh\0i\0", 6), "hi"},
        BodyCase{"utf16be mark", "", std::string("\xFE\xFF\0h\0i", 6), "hi"},
        BodyCase{"utf32le mark", "", std::string("\xFF\xFE\0\0h\0\0\0", 8),
                 "h"},
        BodyCase{"declared utf8 drops its mark", "text/plain; charset=utf-8",
                 "\xEF\xBB\xBF"
                 "ok",
                 "ok"},
        BodyCase{"declared charset wins over a foreign mark",
                 "text/plain; charset=iso-8859-1", "\xEF\xBB\xBF",
                 "\xC3\xAF\xC2\xBB\xC2\xBF"},
        BodyCase{"utf16 without order is little endian",
                 "text/plain; charset=utf-16", std::string("h\0i\0", 4), "hi"},
        BodyCase{"utf16 with big endian mark", "text/plain; charset=utf-16",
                 std::string("\xFE\xFF\0h", 4), "h"},
        BodyCase{"odd length utf16", "text/plain; charset=utf-16le",
                 std::string("h\0i", 3), "h" + kFffd}),
    varnholt_test::NameCaseByWhat());

struct RefusedCase {
  const char* what;
  std::string contentType;
};

class RefusedCharsetTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCharsetTest, Throws) {
  EXPECT_THROW(DecodeResponseBody("body", GetParam().contentType),
               PlatformException);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, RefusedCharsetTest,
    testing::Values(
        RefusedCase{"unknown", "text/plain; charset=x-no-such"},
        RefusedCase{"empty", "text/plain; charset="},
        RefusedCase{"iconv suffix", "text/plain; charset=utf-8//TRANSLIT"},
        RefusedCase{"ignore suffix", "text/plain; charset=latin1//IGNORE"},
        RefusedCase{"overlong",
                    "text/plain; charset=" + std::string(200, 'a')}),
    varnholt_test::NameCaseByWhat());

}  // namespace
}  // namespace varnholt::platform

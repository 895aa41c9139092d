// The Windows back end's own parts, reached below the library's interface:
// charsets by name, UTF-16/32, URLs and redirect targets, the time limit.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "CaseName.h"
#include "ServerUrl.h"
#include "platform/HttpClient.h"
#include "platform/PlatformException.h"
#include "platform/TextCodec.h"
#include "platform/windows/Url.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

struct DecodeCase {
  const char* what;
  const char* codeset;
  // A std::string because the UTF-16 and UTF-32 cases contain NUL bytes, which their explicit
  // lengths keep.
  std::string bytes;
  std::string utf8;
};

class CharsetDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(CharsetDecodeTest, GivesTheCharacters) {
  EXPECT_EQ(GetParam().utf8,
            MultiByteToUnicode(GetParam().bytes,
                               TextEncoding::Named(GetParam().codeset))
                .utf8());
}

// Byte 0x80 tells windows-1252 (the euro sign) from ISO-8859-1 (U+0080). The pair D83D DE00 gives
// 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, the same character as the UTF-32 case. Malformed input
// becomes U+FFFD without losing its neighbours: "A" survives a lone surrogate before it and an odd
// byte after it. 0x110000 is one past the last code point. The literal before "A" is split because
// "A" would otherwise extend the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetDecodeTest,
    testing::Values(
        DecodeCase{"windows-1252", "windows-1252", "\x80\xE9",
                   "\xE2\x82\xAC\xC3\xA9"},
        DecodeCase{"cp1251 upper case", "CP1251", "\xE6", "\xD0\xB6"},
        DecodeCase{"ISO-8859-1", "ISO-8859-1", "\x80\xE9", "\xC2\x80\xC3\xA9"},
        DecodeCase{"Shift_JIS", "Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
        DecodeCase{"US-ASCII", "us-ascii", "ab", "ab"},
        DecodeCase{"UTF-8 with a bad byte", "utf-8", "a\xFFz",
                   "a\xEF\xBF\xBDz"},
        DecodeCase{"UTF-16LE with a pair", "UTF-16LE",
                   std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        DecodeCase{"UTF-16BE", "UTF-16BE", std::string("\x04\x36", 2),
                   "\xD0\xB6"},
        DecodeCase{"UTF-16LE lone surrogate", "UTF-16LE",
                   std::string("\x00\xD8\x41\x00", 4),
                   "\xEF\xBF\xBD"
                   "A"},
        DecodeCase{"UTF-16LE odd length", "UTF-16LE",
                   std::string("\x41\x00\x42", 3), "A\xEF\xBF\xBD"},
        DecodeCase{"UTF-32LE", "UTF-32LE", std::string("\x00\xF6\x01\x00", 4),
                   "\xF0\x9F\x98\x80"},
        DecodeCase{"UTF-32LE out of range", "UTF-32LE",
                   std::string("\x00\x00\x11\x00", 4), "\xEF\xBF\xBD"}),
    varnholt_test::NameCaseByWhat());

TEST(CharsetTest, UnknownCharsetIsAPlatformFailure) {
  // The directions differ on an unknown charset: decoding throws, while encoding returns an empty
  // optional, which callers must check.
  EXPECT_THROW(
      MultiByteToUnicode("a", TextEncoding::Named("x-no-such-charset")),
      PlatformException);
  EXPECT_THROW(MultiByteToUnicode("a", TextEncoding::Named("windows-99999")),
               PlatformException);
  EXPECT_EQ(std::nullopt,
            UnicodeToMultiByte(UnicodeString::fromValidUtf8("a"),
                               TextEncoding::Named("x-no-such-charset")));
}

TEST(CharsetTest, EncodingHasNoBestFit) {
  // The best-fit tables would give "L" and "a".
  EXPECT_EQ("?", UnicodeToMultiByte(UnicodeString::fromValidUtf8("\xC5\x81"),
                                    TextEncoding::Named("windows-1252")));
  // U+00E4 has no place in windows-1251, so it becomes "?" and not a similar letter.
  EXPECT_EQ("?", UnicodeToMultiByte(UnicodeString::fromValidUtf8("\xC3\xA4"),
                                    TextEncoding::Named("windows-1251")));
  // The counterpart: characters the charset does have, the euro sign and U+0436, keep their own
  // bytes.
  EXPECT_EQ(
      "\x88\xE6",
      UnicodeToMultiByte(UnicodeString::fromValidUtf8("\xE2\x82\xAC\xD0\xB6"),
                         TextEncoding::Named("windows-1251")));
  // U+0436 comes out low byte first, and the length of 2 shows that no byte order mark is written.
  EXPECT_EQ(std::string("\x36\x04", 2),
            UnicodeToMultiByte(UnicodeString::fromValidUtf8("\xD0\xB6"),
                               TextEncoding::Named("UTF-16LE")));
}

struct UrlCase {
  const char* what;
  const char* url;
  const char* host;
  unsigned short port;
  // Path and query as they go into the request line, already percent-encoded.
  const char* target;
};

class UrlSplitTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlSplitTest, GivesHostPortAndTarget) {
  const HttpUrl url =
      ParseHttpUrl(UnicodeString::fromValidUtf8(GetParam().url));
  EXPECT_EQ(GetParam().host, url.host);
  EXPECT_EQ(GetParam().port, url.port);
  EXPECT_EQ(GetParam().target, url.target);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlSplitTest,
    testing::Values(
        UrlCase{"http default port", "http://Example.COM", "example.com", 80,
                "/"},
        UrlCase{"https default port", "HTTPS://h/p", "h", 443, "/p"},
        UrlCase{"explicit port", "http://h:8080/a?b", "h", 8080, "/a?b"},
        UrlCase{"empty port", "http://h:/a", "h", 80, "/a"},
        UrlCase{"query only", "http://h?q=1", "h", 80, "/?q=1"},
        UrlCase{"fragment dropped", "http://h/a#frag", "h", 80, "/a"},
        UrlCase{"user information", "http://u:p@h:81/", "h", 81, "/"},
        UrlCase{"IPv6", "http://[::1]:82/x", "[::1]", 82, "/x"},
        UrlCase{"space and non-ASCII", "http://h/a b/\xC3\xA9?x y", "h", 80,
                "/a%20b/%C3%A9?x%20y"},
        UrlCase{"international host",
                "http://u:p@B\xC3\x9C"
                "CHER.test:83/",
                "xn--bcher-kva.test", 83, "/"}),
    varnholt_test::NameCaseByWhat());

TEST(UrlSplitTest, InvalidInternationalHostIsRefused) {
  // A try block instead of EXPECT_THROW, because the message is compared too. Comparing it whole
  // also shows that the URL's password is not in it.
  try {
    ParseHttpUrl(
        UnicodeString::fromValidUtf8("http://u:s3cret@a\xEF\xBF\xBD.test/"));
    // Reached when nothing was thrown; without it an accepted host would pass unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const PlatformException& refused) {
    EXPECT_EQ("The host name is not a valid international domain name",
              refused.message().utf8());
  }
}

struct ReferenceCase {
  const char* what;
  const char* reference;
  const char* resolved;
};

class ResolveReferenceTest : public testing::TestWithParam<ReferenceCase> {};

// RFC 3986, section 5.4, from the base "http://a/b/c/d;p?q".
TEST_P(ResolveReferenceTest, FollowsRfc3986) {
  // The base's last segment "d;p" is dropped before a relative path is joined on: "../g" goes from
  // /b/c/ up to /b/ and gives /b/g.
  const HttpUrl base =
      ParseHttpUrl(UnicodeString::fromValidUtf8("http://a/b/c/d;p?q"));
  EXPECT_EQ(GetParam().resolved,
            ResolveReference(base, GetParam().reference).utf8());
}

// An empty reference keeps the base's query and "?y" replaces it, both leaving the path alone.
// Going up stops at the root, so the third ".." of "../../../g" has no effect. A result that names
// a directory keeps its final slash, as ".." does with /b/.
INSTANTIATE_TEST_SUITE_P(
    References, ResolveReferenceTest,
    testing::Values(ReferenceCase{"absolute", "https://x/y", "https://x/y"},
                    ReferenceCase{"network path", "//g/h", "http://g/h"},
                    ReferenceCase{"absolute path", "/g", "http://a/g"},
                    ReferenceCase{"sibling", "g", "http://a/b/c/g"},
                    ReferenceCase{"dot slash", "./g", "http://a/b/c/g"},
                    ReferenceCase{"directory", "g/", "http://a/b/c/g/"},
                    ReferenceCase{"query", "?y", "http://a/b/c/d;p?y"},
                    ReferenceCase{"parent", "../g", "http://a/b/g"},
                    ReferenceCase{"parent directory", "..", "http://a/b/"},
                    ReferenceCase{"above the root", "../../../g", "http://a/g"},
                    ReferenceCase{"dots in an absolute path", "/./g/../h",
                                  "http://a/h"},
                    ReferenceCase{"empty", "", "http://a/b/c/d;p?q"}),
    varnholt_test::NameCaseByWhat());

TEST(TimeLimitTest, ASilentServerEndsTheExchangeWhenTheLimitPasses) {
  const std::string url =
      varnholt_test::ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/silent";
  // Set through the class, not through one client, so it must be in place before the exchange and
  // put back after it.
  HttpClient::setTimeLimitForTesting(std::chrono::milliseconds(1500));
  // The steady clock does not jump when the system's time is changed.
  const auto start = std::chrono::steady_clock::now();
  bool failed = false;
  try {
    HttpClient client;
    client.send(HttpMethod::kGet, UnicodeString::fromValidUtf8(url), nullptr);
  } catch (const PlatformException&) {
    failed = true;
  }
  // Taken after the try block, so the time the client needs for its destruction counts as well.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Restored before the expectations and after either outcome, so that later exchanges have the
  // normal limit again.
  HttpClient::setTimeLimitForTesting(HttpClient::kTimeLimit);
  EXPECT_TRUE(failed);
  // WinHTTP's own receive limit is 30 s: ending well before it shows that
  // the exchange's limit applies.
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

}  // namespace
}  // namespace varnholt::platform

#include "platform/HttpUrl.h"

#include <gtest/gtest.h>
#include <idn2.h>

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

struct AcceptedCase {
  const char* what;
  std::string url;
  std::string text;
  std::string scheme;
  std::string host;
  unsigned short port;
};

class ParseHttpUrlTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ParseHttpUrlTest, Normalises) {
  const AcceptedCase& c = GetParam();
  const HttpUrl url = ParseHttpUrl(DecodeUtf8(c.url));
  EXPECT_EQ(c.text, url.text);
  EXPECT_EQ(c.scheme, url.scheme);
  EXPECT_EQ(c.host, url.host);
  EXPECT_EQ(c.port, url.port);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ParseHttpUrlTest,
    testing::Values(
        AcceptedCase{"plain", "http://127.0.0.1:8080/a?b=c",
                     "http://127.0.0.1:8080/a?b=c", "http", "127.0.0.1", 8080},
        AcceptedCase{"default port and root path", "https://localhost",
                     "https://localhost/", "https", "localhost", 443},
        AcceptedCase{"scheme and host case", "HTTP://LocalHost/X",
                     "http://LocalHost/X", "http", "localhost", 80},
        AcceptedCase{"space and non-ascii encoded as utf8",
                     "http://h/a b/\xC3\xA9?q=x y",
                     "http://h/a%20b/%C3%A9?q=x%20y", "http", "h", 80},
        AcceptedCase{"unsafe delimiters encoded", "http://h/<a>|{b}",
                     "http://h/%3Ca%3E%7C%7Bb%7D", "http", "h", 80},
        AcceptedCase{"existing escapes kept", "http://h/a%2Fb%20",
                     "http://h/a%2Fb%20", "http", "h", 80},
        AcceptedCase{"ipv6 literal", "http://[::1]:9/", "http://[::1]:9/",
                     "http", "[::1]", 9},
        AcceptedCase{"international host",
                     "http://b\xC3\xBC"
                     "cher.test:8080/p",
                     "http://xn--bcher-kva.test:8080/p", "http",
                     "xn--bcher-kva.test", 8080},
        AcceptedCase{"international host in capitals",
                     "https://B\xC3\x9C"
                     "CHER.test/",
                     "https://xn--bcher-kva.test/", "https",
                     "xn--bcher-kva.test", 443},
        AcceptedCase{"international host with user information and port",
                     "http://user:pw@b\xC3\xBC"
                     "cher.test:81/",
                     "http://user:pw@xn--bcher-kva.test:81/", "http",
                     "xn--bcher-kva.test", 81},
        AcceptedCase{"percent-encoded international host",
                     "http://b%C3%BCcher.test/", "http://xn--bcher-kva.test/",
                     "http", "xn--bcher-kva.test", 80},
        AcceptedCase{"sharp s kept, as IDNA2008 does",
                     "http://stra\xC3\x9F"
                     "e.test/",
                     "http://xn--strae-oqa.test/", "http", "xn--strae-oqa.test",
                     80},
        AcceptedCase{"symbol that only transitional processing maps",
                     "http://\xE2\x98\x83.net/", "http://xn--n3h.net/", "http",
                     "xn--n3h.net", 80},
        AcceptedCase{"ascii a-label as written", "http://XN--bcher-kva.test/",
                     "http://XN--bcher-kva.test/", "http", "xn--bcher-kva.test",
                     80}),
    varnholt_test::NameCaseByWhat());

struct RefusedCase {
  const char* what;
  std::string url;
};

class RefusedUrlTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedUrlTest, Throws) {
  EXPECT_THROW(ParseHttpUrl(DecodeUtf8(GetParam().url)), PlatformException);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedUrlTest,
    testing::Values(
        RefusedCase{"empty", ""}, RefusedCase{"not a url", "not a url"},
        RefusedCase{"no scheme", "127.0.0.1/x"},
        RefusedCase{"host and port without scheme", "localhost:80"},
        RefusedCase{"relative path", "/items"},
        RefusedCase{"file", "file:///etc/passwd"},
        RefusedCase{"ftp", "ftp://127.0.0.1/"},
        RefusedCase{"gopher", "gopher://127.0.0.1/"},
        RefusedCase{"no slashes", "http:/x"}, RefusedCase{"no host", "http://"},
        RefusedCase{"NUL", std::string("http://a.example/\0.b", 20)},
        RefusedCase{"CR LF", "http://h/\r\nX-Injected: 1"},
        RefusedCase{"tab", "http://h/\t"},
        RefusedCase{"bad port", "http://h:99999/"},
        RefusedCase{"space in host", "http://a b/"}),
    varnholt_test::NameCaseByWhat());

// A host that is not valid IDNA fails with libidn2's reason.
struct InvalidHostCase {
  const char* what;
  std::string url;
  int reason;  // libidn2's error code
};

class InvalidHostTest : public testing::TestWithParam<InvalidHostCase> {};

TEST_P(InvalidHostTest, FailsWithLibidn2sReason) {
  try {
    ParseHttpUrl(DecodeUtf8(GetParam().url));
    ADD_FAILURE() << "accepted";
  } catch (const PlatformException& refused) {
    EXPECT_EQ(idn2_strerror(GetParam().reason), refused.message().utf8());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, InvalidHostTest,
    testing::Values(InvalidHostCase{"disallowed character",
                                    "http://a\xEF\xBF\xBD.test/",
                                    IDN2_DISALLOWED},
                    InvalidHostCase{"hyphen at the start of a label",
                                    "http://-b\xC3\xBC.test/",
                                    IDN2_HYPHEN_STARTEND},
                    // Only a disallowed character falls back to transitional
                    // processing, which would drop the joiner.
                    InvalidHostCase{"joiner out of context",
                                    "http://a\xE2\x80\x8D"
                                    "b\xC3\xBC.test/",
                                    IDN2_CONTEXTJ},
                    InvalidHostCase{"byte that is not UTF-8",
                                    "http://b\xFC"
                                    "cher.test/",
                                    IDN2_DISALLOWED}),
    varnholt_test::NameCaseByWhat());

TEST(ParseHttpUrlTest, NeverRepeatsTheUserInformation) {
  for (const std::string url :
       {"ftp://user:s3cret@h/", "http://user:s3cret@h:99999/",
        "http://user:s3cret@a b/", "http://user:s3cret@a\xEF\xBF\xBD.test/"}) {
    try {
      ParseHttpUrl(DecodeUtf8(url));
      ADD_FAILURE() << url << " was accepted";
    } catch (const PlatformException& refused) {
      EXPECT_EQ(std::string::npos, refused.message().utf8().find("s3cret"))
          << refused.message().utf8();
    }
  }
}

}  // namespace
}  // namespace varnholt::platform

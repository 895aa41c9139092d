#include "platform/posix/Url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CaseName.h"
#include "platform/PlatformException.h"
#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

struct AcceptedCase {
  const char* what;
  std::string url;
  std::string text;
  std::string scheme;
  std::string host;
  std::string port;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.what; }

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
                     "http://127.0.0.1:8080/a?b=c", "http", "127.0.0.1",
                     "8080"},
        AcceptedCase{"default port and root path", "https://localhost",
                     "https://localhost/", "https", "localhost", "443"},
        AcceptedCase{"scheme and host case", "HTTP://LocalHost/X",
                     "http://LocalHost/X", "http", "localhost", "80"},
        AcceptedCase{"space and non-ascii encoded as utf8",
                     "http://h/a b/\xC3\xA9?q=x y",
                     "http://h/a%20b/%C3%A9?q=x%20y", "http", "h", "80"},
        AcceptedCase{"unsafe delimiters encoded", "http://h/<a>|{b}",
                     "http://h/%3Ca%3E%7C%7Bb%7D", "http", "h", "80"},
        AcceptedCase{"existing escapes kept", "http://h/a%2Fb%20",
                     "http://h/a%2Fb%20", "http", "h", "80"},
        AcceptedCase{"ipv6 literal", "http://[::1]:9/", "http://[::1]:9/",
                     "http", "[::1]", "9"}),
    testing_support::CaseName());

struct RefusedCase {
  const char* what;
  std::string url;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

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
    testing_support::CaseName());

TEST(ParseHttpUrlTest, NeverRepeatsTheUserInformation) {
  for (const std::string url :
       {"ftp://user:s3cret@h/", "http://user:s3cret@h:99999/",
        "http://user:s3cret@a b/"}) {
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

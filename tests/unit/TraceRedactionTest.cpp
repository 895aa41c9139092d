#include "platform/TraceRedaction.h"

#include <gtest/gtest.h>

#include <string>

namespace varnholt::platform {
namespace {

TEST(TraceRedactionTest, SecretHeaderNames) {
  for (const char* name :
       {"Authorization", "proxy-authorization", "Cookie", "Set-Cookie",
        "X-Api-Key", "X-Auth-Token", "Private-Token", "X-Client-Secret",
        "X-Password", "X-Session-Id", "X-Amz-Security-Token", "X-Hub-Signature",
        "X-Credentials", "APIKEY"}) {
    EXPECT_TRUE(IsSecretHeaderName(name)) << name;
  }
  for (const char* name :
       {"Accept", "Content-Type", "Host", "Location", "WWW-Authenticate",
        "Keep-Alive", "User-Agent", "X-Request-Id", "Content-Length"}) {
    EXPECT_FALSE(IsSecretHeaderName(name)) << name;
  }
}

TEST(TraceRedactionTest, UrlPasswords) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"https://alice:pw@example.com/a?b#c",
       "https://alice:[redacted]@example.com/a?b#c"},
      {"http://alice@example.com/", "http://alice@example.com/"},
      {"http://alice:@example.com/", "http://alice:@example.com/"},
      {"http://example.com/a@b:c", "http://example.com/a@b:c"},
      {"https://u:p@ss@host:8443", "https://u:[redacted]@host:8443"},
      {"see <http://a:1@x/> and ftp://b:2@y, done",
       "see <http://a:[redacted]@x/> and ftp://b:[redacted]@y, done"},
      {"GET http://a:b@proxy.test:3128/ HTTP/1.1",
       "GET http://a:[redacted]@proxy.test:3128/ HTTP/1.1"},
      {"://a:b@c", "://a:b@c"},
      {"no url at all", "no url at all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, WithoutUrlPasswords(c.text)) << c.text;
  }
}

// Lines in order, as one header block: a continuation line belongs to the
// field before it.
TEST(TraceRedactionTest, HeaderLines) {
  const struct {
    const char* line;
    const char* expected;
  } block[] = {
      {"GET /items?a=1 HTTP/1.1", "GET /items?a=1 HTTP/1.1"},
      {"Authorization: Bearer abc.def", "Authorization: Bearer [redacted]"},
      {"Authorization: abcdef", "Authorization: [redacted]"},
      {"proxy-authorization:Basic YTpi",
       "proxy-authorization: Basic [redacted]"},
      {"Cookie: a=1; b=2", "Cookie: [redacted]"},
      {"X-Api-Key: k 1", "X-Api-Key: [redacted]"},
      {" folded secret", " [redacted]"},
      {"Accept: */*", "Accept: */*"},
      {" folded plain", " folded plain"},
      {"Location: https://c:hunter2@host/next",
       "Location: https://c:[redacted]@host/next"},
      {"X-Token:", "X-Token:"},
  };
  bool inSecretField = false;
  for (const auto& c : block) {
    EXPECT_EQ(c.expected, RedactedHeaderLine(c.line, inSecretField)) << c.line;
  }
}

}  // namespace
}  // namespace varnholt::platform

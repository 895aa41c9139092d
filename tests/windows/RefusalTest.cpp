// Calls that the library refuses before or instead of an exchange.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "ServerUrl.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

struct MethodCase {
  const char* what;
  // A std::string, since one case holds a NUL at which a const char* would end.
  std::string method;
};

class UnknownMethodTest : public testing::TestWithParam<MethodCase> {};

TEST_P(UnknownMethodTest, IsRefused) {
  // The header is well formed, which leaves the method as the reason for the refusal.
  const CallOutcome outcome =
      Attempt(GetParam().method, ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo",
              {{"X-Fine", "v"}}, "");
  ASSERT_FALSE(outcome.returned) << outcome;
  // The whole text is compared, so a failure for another reason does not pass.
  EXPECT_EQ("Http Request: unknown method", outcome.failure);
}

// Methods match exactly, without folding case or trimming blanks. The length 6 keeps the NUL and
// the "x" after "POST"; without it the case would be a plain, valid "POST".
INSTANTIATE_TEST_SUITE_P(
    Methods, UnknownMethodTest,
    testing::Values(MethodCase{"lowercase get", "get"},
                    MethodCase{"mixed case Post", "Post"},
                    MethodCase{"PUT", "PUT"}, MethodCase{"empty", ""},
                    MethodCase{"POST and NUL", std::string("POST\0x", 6)},
                    MethodCase{"GET and blank", "GET "}),
    NameCaseByWhat());

struct HeaderNameCase {
  const char* what;
  std::string name;
};

class RefusedHeaderNameTest : public testing::TestWithParam<HeaderNameCase> {};

// A name that is not a token is refused, and that is reported before the
// method is looked at.
TEST_P(RefusedHeaderNameTest, IsReportedBeforeAnUnknownMethod) {
  // With "PUT" both the name and the method are wrong, so the client's failure there shows that
  // the name is checked first.
  for (const char* method : {"GET", "PUT"}) {
    EXPECT_TRUE(FailedInClient(
        Attempt(method, ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo",
                {{GetParam().name, "v"}}, "")))
        << method;
  }
}

// Each name breaks the token rule in one way. The NUL case needs its length of 3, or it would
// shrink to the valid name "X".
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedHeaderNameTest,
    testing::Values(HeaderNameCase{"empty", ""},
                    HeaderNameCase{"blank inside", "X Name"},
                    HeaderNameCase{"colon", "X:Name"},
                    HeaderNameCase{"line break", "X\r\nInjected"},
                    HeaderNameCase{"NUL", std::string("X\0Y", 3)},
                    HeaderNameCase{"non-ASCII", "X-\xE9"}),
    NameCaseByWhat());

struct UrlCase {
  const char* what;
  std::string url;
};

class RefusedUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(RefusedUrlTest, FailsWithTheClientsReason) {
  EXPECT_TRUE(FailedInClient(Attempt("GET", GetParam().url, {}, "")));
}

// Each URL would reach the test server if the rule it breaks were not kept.
std::vector<UrlCase> RefusedUrls() {
  const std::string server = ServerUrl("VARNHOLT_TEST_HTTP_URL");
  const std::string hostAndPort = server.substr(server.find("//") + 2);
  // The lengths 11 and 6 carry the NULs into the strings; cut at the NUL, both would be the good
  // URL ending in "/echo". 65536 is one more than the highest port.
  return {
      {"no scheme", hostAndPort + "/echo"},
      {"relative", "/echo"},
      {"empty", ""},
      {"ftp scheme", "ftp://" + hostAndPort + "/echo"},
      {"file scheme", "file:///C:/windows/win.ini"},
      {"no host", "http:///echo"},
      {"NUL in the path", server + std::string("/echo\0/more", 11)},
      {"NUL at the end", server + std::string("/echo\0", 6)},
      {"line break in the path", server + "/echo\r\nX-Injected: 1"},
      {"tab in the path", server + "/ec\tho"},
      {"port out of range", "http://localhost:65536/echo"},
  };
}

// GoogleTest calls RefusedUrls while it registers the cases, before a test runs, so the server's
// URL must be known by then.
INSTANTIATE_TEST_SUITE_P(Urls, RefusedUrlTest, testing::ValuesIn(RefusedUrls()),
                         NameCaseByWhat());

TEST(UrlTest, SpacesInPathAndQueryArePercentEncodedAndTheFragmentStaysHome) {
  const CallOutcome outcome = Attempt(
      "GET", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo/a b?q=x y#fragment",
      {}, "");
  ASSERT_TRUE(Returned(outcome));
  // Each blank becomes "%20", in the path and in the query alike, and "#fragment" is absent from
  // what the server received.
  EXPECT_EQ("/echo/a%20b?q=x%20y", ParseEcho(outcome.body).target);
}

}  // namespace
}  // namespace varnholt_test

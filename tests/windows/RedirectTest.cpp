// Redirects, followed by the library itself: at most 50, never from https
// to http, credentials only to the same origin, methods by status.

#include <gtest/gtest.h>

#include "CaseName.h"
#include "WindowsTestSupport.h"

namespace varnholt::windows_tests {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

constexpr char kPrefix[] = "Http Request: ";

std::string Http() { return ServerUrl("VARNHOLT_TEST_HTTP_URL"); }

std::string RedirectTo(const std::string& base, int status,
                       const std::string& target) {
  return base + "/redirect?status=" + std::to_string(status) +
         "&to=" + QueryEncoded(target);
}

struct MethodRuleCase {
  const char* what;
  int status;
  const char* method;
  const char* methodAfter;
  bool bodyKept;
};

class RedirectMethodTest : public testing::TestWithParam<MethodRuleCase> {};

TEST_P(RedirectMethodTest, FollowsWithTheRightMethod) {
  const MethodRuleCase& rule = GetParam();
  // A relative Location: it is resolved against the redirecting URL.
  const Outcome outcome =
      Call(rule.method, RedirectTo(Http(), rule.status, "/echo/after"), {},
           std::string("{\"k\":1}"));
  ASSERT_FALSE(outcome.failed) << outcome.failure;
  ASSERT_EQ(200, outcome.status);
  const EchoedRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ(rule.methodAfter, echoed.method);
  EXPECT_EQ("/echo/after", echoed.target);
  EXPECT_EQ(rule.bodyKept ? "{\"k\":1}" : "", echoed.body);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RedirectMethodTest,
    testing::Values(
        MethodRuleCase{"301 POST", 301, "POST", "GET", false},
        MethodRuleCase{"302 POST", 302, "POST", "GET", false},
        MethodRuleCase{"303 POST", 303, "POST", "GET", false},
        MethodRuleCase{"307 POST", 307, "POST", "POST", true},
        MethodRuleCase{"308 POST", 308, "POST", "POST", true},
        MethodRuleCase{"302 DELETE", 302, "DELETE", "DELETE", false},
        MethodRuleCase{"303 DELETE", 303, "DELETE", "GET", false},
        MethodRuleCase{"307 DELETE", 307, "DELETE", "DELETE", false}),
    varnholt_test::NameCaseByWhat());

TEST(RedirectTest, FromHttpToHttpsIsFollowed) {
  const Outcome outcome = Call(
      "GET", RedirectTo(Http(), 302,
                        ServerUrl("VARNHOLT_TEST_HTTPS_URL") + "/echo/secure"));
  ASSERT_FALSE(outcome.failed) << outcome.failure;
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ("/echo/secure", ParseEcho(outcome.body).target);
}

TEST(RedirectTest, FromHttpsToHttpIsRefused) {
  const Outcome outcome = Call(
      "GET",
      RedirectTo(ServerUrl("VARNHOLT_TEST_HTTPS_URL"), 302, Http() + "/echo"));
  ASSERT_TRUE(outcome.failed) << testing::PrintToString(outcome);
  EXPECT_EQ(kPrefix, outcome.failure.substr(0, sizeof kPrefix - 1));
}

TEST(RedirectTest, FiftyRedirectsAreFollowedButNotFiftyOne) {
  const Outcome fifty = Call("GET", Http() + "/hops/50");
  ASSERT_FALSE(fifty.failed) << fifty.failure;
  EXPECT_EQ(200, fifty.status);
  EXPECT_EQ("arrived", fifty.body);

  const Outcome fiftyOne = Call("GET", Http() + "/hops/51");
  ASSERT_TRUE(fiftyOne.failed) << testing::PrintToString(fiftyOne);
  EXPECT_EQ(kPrefix, fiftyOne.failure.substr(0, sizeof kPrefix - 1));
}

TEST(RedirectTest, CredentialsGoToTheSameHostOnly) {
  const std::map<std::string, std::string> headers{
      {"Authorization", "Bearer secret"},
      {"Cookie", "id=1"},
      {"X-Other", "kept"}};

  const Outcome sameHost =
      Call("GET", RedirectTo(Http(), 302, "/echo/same"), headers);
  ASSERT_FALSE(sameHost.failed) << sameHost.failure;
  const EchoedRequest same = ParseEcho(sameHost.body);
  EXPECT_EQ("Bearer secret", same.header("Authorization").value_or("(none)"));
  EXPECT_EQ("id=1", same.header("Cookie").value_or("(none)"));

  const Outcome otherHost =
      Call("GET",
           RedirectTo(
               Http(), 302,
               ServerUrl("VARNHOLT_TEST_HTTP_OTHER_HOST_URL") + "/echo/other"),
           headers);
  ASSERT_FALSE(otherHost.failed) << otherHost.failure;
  const EchoedRequest other = ParseEcho(otherHost.body);
  EXPECT_EQ("/echo/other", other.target);
  EXPECT_FALSE(other.header("Authorization").has_value());
  EXPECT_FALSE(other.header("Cookie").has_value());
  EXPECT_EQ("kept", other.header("X-Other").value_or("(none)"));
}

}  // namespace
}  // namespace varnholt::windows_tests

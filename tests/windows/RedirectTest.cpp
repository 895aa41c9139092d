// Redirects, followed by the library itself: at most 50, never from https
// to http, credentials only to the same origin, methods by status.

#include <map>
#include <string>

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

// Compared without its terminating NUL: sizeof gives 15 for these 14 characters, hence the "- 1"
// where the failure texts are cut.
constexpr char kPrefix[] = "Http Request: ";

std::string Http() { return ServerUrl("VARNHOLT_TEST_HTTP_URL"); }

// The target is encoded because it travels as a query value: a bare "&" or "#" in it would end the
// value early.
std::string RedirectTo(const std::string& base, int status,
                       const std::string& target) {
  return base + "/redirect?status=" + std::to_string(status) +
         "&to=" + QueryEncoded(target);
}

struct MethodRuleCase {
  const char* what;
  int status;
  const char* method;
  // The method and body that the redirect's target must receive, not what the caller sent.
  const char* methodAfter;
  bool bodyKept;
};

class RedirectMethodTest : public testing::TestWithParam<MethodRuleCase> {};

TEST_P(RedirectMethodTest, FollowsWithTheRightMethod) {
  const MethodRuleCase& rule = GetParam();
  // A relative Location: it is resolved against the redirecting URL.
  const CallOutcome outcome =
      Attempt(rule.method, RedirectTo(Http(), rule.status, "/echo/after"), {},
              "{\"k\":1}");
  // The assertions end the test here on a failed call, before an echo is parsed that never came.
  ASSERT_TRUE(Returned(outcome));
  ASSERT_EQ(200, outcome.status);
  const WireRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ(rule.methodAfter, echoed.method);
  EXPECT_EQ("/echo/after", echoed.target);
  // Each case sends the same body, DELETE included. So "307 DELETE" expects an empty body although
  // its method survives, while "307 POST" expects both to arrive unchanged.
  EXPECT_EQ(rule.bodyKept ? "{\"k\":1}" : "", echoed.body);
}

// 301 and 302 turn POST into GET, and 302 leaves DELETE alone; 303 turns both into GET; 307 and
// 308 repeat the method they were given.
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
    NameCaseByWhat());

TEST(RedirectTest, FromHttpToHttpsIsFollowed) {
  const CallOutcome outcome =
      Attempt("GET",
              RedirectTo(Http(), 302,
                         ServerUrl("VARNHOLT_TEST_HTTPS_URL") + "/echo/secure"),
              {}, "");
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  // This path stands in the redirect's target, so echoing it proves that the second request
  // reached the HTTPS server.
  EXPECT_EQ("/echo/secure", ParseEcho(outcome.body).target);
}

TEST(RedirectTest, FromHttpsToHttpIsRefused) {
  const CallOutcome outcome = Attempt(
      "GET",
      RedirectTo(ServerUrl("VARNHOLT_TEST_HTTPS_URL"), 302, Http() + "/echo"),
      {}, "");
  // The refusal must surface as a failure; returning the 302 itself as a result would not pass.
  ASSERT_FALSE(outcome.returned) << outcome;
  EXPECT_EQ(kPrefix, outcome.failure.substr(0, sizeof kPrefix - 1));
}

TEST(RedirectTest, FiftyRedirectsAreFollowedButNotFiftyOne) {
  // The two calls sit on either side of the limit: the 50th redirect is still followed, the 51st
  // fails the call.
  const CallOutcome fifty = Attempt("GET", Http() + "/hops/50", {}, "");
  ASSERT_TRUE(Returned(fifty));
  EXPECT_EQ(200, fifty.status);
  EXPECT_EQ("arrived", fifty.body);

  const CallOutcome fiftyOne = Attempt("GET", Http() + "/hops/51", {}, "");
  ASSERT_FALSE(fiftyOne.returned) << fiftyOne;
  EXPECT_EQ(kPrefix, fiftyOne.failure.substr(0, sizeof kPrefix - 1));
}

TEST(RedirectTest, CredentialsGoToTheSameHostOnly) {
  // X-Other is the control: it must survive the change of host that strips the other two.
  const std::map<std::string, std::string> headers{
      {"Authorization", "Bearer secret"},
      {"Cookie", "id=1"},
      {"X-Other", "kept"}};

  const CallOutcome sameHost =
      Attempt("GET", RedirectTo(Http(), 302, "/echo/same"), headers, "");
  ASSERT_TRUE(Returned(sameHost));
  const WireRequest same = ParseEcho(sameHost.body);
  // A missing header shows up as "(none)" in the mismatch instead of reading an empty optional.
  EXPECT_EQ("Bearer secret", same.header("Authorization").value_or("(none)"));
  EXPECT_EQ("id=1", same.header("Cookie").value_or("(none)"));

  const CallOutcome otherHost =
      Attempt("GET",
              RedirectTo(Http(), 302,
                         ServerUrl("VARNHOLT_TEST_HTTP_OTHER_HOST_URL") +
                             "/echo/other"),
              headers, "");
  ASSERT_TRUE(Returned(otherHost));
  const WireRequest other = ParseEcho(otherHost.body);
  // Checked first, so that the missing credentials below are known to come from a request that did
  // arrive at the other host.
  EXPECT_EQ("/echo/other", other.target);
  EXPECT_FALSE(other.header("Authorization").has_value());
  EXPECT_FALSE(other.header("Cookie").has_value());
  EXPECT_EQ("kept", other.header("X-Other").value_or("(none)"));
}

}  // namespace
}  // namespace varnholt_test

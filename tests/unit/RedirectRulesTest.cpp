#include "platform/RedirectRules.h"

#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace varnholt::platform {
namespace {

using M = HttpMethod;

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

struct StepCase {
  const char* what;
  long status;
  HttpMethod method;
  HttpMethod next;
  bool keepsContent;
};

const StepCase _steps[] = {
    {"GET 301", 301, M::kGet, M::kGet, false},
    {"GET 302", 302, M::kGet, M::kGet, false},
    {"GET 303", 303, M::kGet, M::kGet, false},
    {"GET 307", 307, M::kGet, M::kGet, false},
    {"GET 308", 308, M::kGet, M::kGet, false},
    {"POST 301", 301, M::kPost, M::kGet, false},
    {"POST 302", 302, M::kPost, M::kGet, false},
    {"POST 303", 303, M::kPost, M::kGet, false},
    {"POST 307", 307, M::kPost, M::kPost, true},
    {"POST 308", 308, M::kPost, M::kPost, true},
    {"DELETE 301", 301, M::kDelete, M::kDelete, false},
    {"DELETE 302", 302, M::kDelete, M::kDelete, false},
    {"DELETE 303", 303, M::kDelete, M::kGet, false},
    {"DELETE 307", 307, M::kDelete, M::kDelete, false},
    {"DELETE 308", 308, M::kDelete, M::kDelete, false},
};

class RedirectStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(RedirectStepTest, GivesTheNextMethodAndWhetherTheBodyGoesAlong) {
  const StepCase& step = GetParam();
  const RedirectStep next = NextRedirectStep(
      step.status, step.method, {"http", "a.test", 80}, {"http", "a.test", 80});

  EXPECT_STREQ(MethodName(step.next), MethodName(next.method));
  EXPECT_EQ(step.keepsContent, next.keepsContent);
  EXPECT_FALSE(next.leavesOrigin);
}

INSTANTIATE_TEST_SUITE_P(Steps, RedirectStepTest, ::testing::ValuesIn(_steps),
                         varnholt_test::NameCaseByWhat());

struct OriginCase {
  const char* what;
  UrlOrigin to;
  bool leavesOrigin;
};

const OriginCase _origins[] = {
    {"same origin", {"https", "a.test", 443}, false},
    {"another host", {"https", "b.test", 443}, true},
    {"another port", {"https", "a.test", 8443}, true},
};

class RedirectOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(RedirectOriginTest, SaysWhetherTheOriginIsLeft) {
  const RedirectStep next = NextRedirectStep(
      307, HttpMethod::kPost, {"https", "a.test", 443}, GetParam().to);

  EXPECT_EQ(GetParam().leavesOrigin, next.leavesOrigin);
}

INSTANTIATE_TEST_SUITE_P(Origins, RedirectOriginTest,
                         ::testing::ValuesIn(_origins),
                         varnholt_test::NameCaseByWhat());

TEST(RedirectDowngradeTest, FromHttpsToHttpIsRefused) {
  try {
    NextRedirectStep(302, HttpMethod::kGet, {"https", "a.test", 443},
                     {"http", "a.test", 80});
    FAIL() << "the step down to http was taken";
  } catch (const PlatformException& refused) {
    EXPECT_EQ("The redirect from https to http was refused",
              refused.message().utf8());
  }
}

TEST(FollowRedirectTest, AppliesTheStepToTheRequest) {
  const std::string body = "{}";
  HttpRequest post;
  post.url.scheme = "https";
  post.url.host = "a.test";
  post.url.port = 443;
  post.method = HttpMethod::kPost;
  post.content = &body;
  HttpUrl elsewhere;
  elsewhere.scheme = "https";
  elsewhere.host = "b.test";
  elsewhere.port = 443;
  elsewhere.target = "/next";

  const HttpRequest kept = FollowRedirect(post, 307, post.url);
  const HttpRequest moved = FollowRedirect(post, 302, elsewhere);

  EXPECT_STREQ("POST", MethodName(kept.method));
  EXPECT_EQ(&body, kept.content);
  EXPECT_TRUE(kept.withCredentials);
  EXPECT_STREQ("GET", MethodName(moved.method));
  EXPECT_EQ(nullptr, moved.content);
  EXPECT_FALSE(moved.withCredentials);
  EXPECT_EQ("/next", moved.url.target);
}

TEST(RedirectUpgradeTest, FromHttpToHttpsLeavesTheOrigin) {
  const RedirectStep next = NextRedirectStep(
      301, HttpMethod::kGet, {"http", "a.test", 80}, {"https", "a.test", 443});

  EXPECT_TRUE(next.leavesOrigin);
}

}  // namespace
}  // namespace varnholt::platform

#include "http/RequestExecution.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <string>
#include <typeinfo>

#include "CaseName.h"

namespace varnholt::http {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

// Nothing listens on port 1 of the loopback address; none of these cases
// gets as far as connecting, and the last ones are refused by connecting.
constexpr char kClosedPort[] = "http://127.0.0.1:1/";

struct FailureCase {
  const char* what;
  std::string method;
  std::string url;
  std::map<std::string, std::string> headers;
  std::string expectedPrefix;  // the whole text when exact is set
  bool exact;
};

class RequestFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RequestFailureTest, ThrowsAStdExceptionWithTheFailureText) {
  const FailureCase& c = GetParam();
  try {
    ExecuteRequest(c.method, c.url, c.headers, "{}");
    FAIL() << "no failure";
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    if (c.exact) {
      EXPECT_EQ(c.expectedPrefix, text);
    } else {
      EXPECT_EQ(0u, text.rfind(c.expectedPrefix, 0)) << text;
      EXPECT_GT(text.size(), c.expectedPrefix.size()) << "no reason: " << text;
    }
    EXPECT_EQ(std::string::npos, text.find("s3cret")) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RequestFailureTest,
    testing::Values(
        FailureCase{"lowercase get",
                    "get",
                    kClosedPort,
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"mixed case post",
                    "Post",
                    kClosedPort,
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"put",
                    "PUT",
                    kClosedPort,
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"empty method",
                    "",
                    kClosedPort,
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"post with NUL and more",
                    std::string("POST\0GET", 8),
                    kClosedPort,
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"unknown method before a bad url",
                    "PATCH",
                    "not a url",
                    {},
                    "Http Request: unknown method",
                    true},
        FailureCase{"good headers then unknown method",
                    "PUT",
                    kClosedPort,
                    {{"Accept", "x"}, {"X-Value", "a\r\nb"}},
                    "Http Request: unknown method",
                    true},
        FailureCase{"refused header before unknown method",
                    "PUT",
                    kClosedPort,
                    {{"Bad Name", "x"}},
                    "Http Request: ",
                    false},
        FailureCase{"header name with CR LF",
                    "GET",
                    kClosedPort,
                    {{"X\r\nInjected", "x"}},
                    "Http Request: ",
                    false},
        FailureCase{"empty header name",
                    "GET",
                    kClosedPort,
                    {{"", "x"}},
                    "Http Request: ",
                    false},
        FailureCase{"header name with NUL",
                    "GET",
                    kClosedPort,
                    {{std::string("X\0Y", 3), "x"}},
                    "Http Request: ",
                    false},
        FailureCase{
            "no scheme", "GET", "not a url", {}, "Http Request: ", false},
        FailureCase{"file scheme",
                    "GET",
                    "file:///etc/passwd",
                    {},
                    "Http Request: ",
                    false},
        FailureCase{"NUL in url",
                    "GET",
                    std::string("http://127.0.0.1:1/\0.example", 28),
                    {},
                    "Http Request: ",
                    false},
        FailureCase{"refused connection",
                    "GET",
                    kClosedPort,
                    {},
                    "Http Request: ",
                    false},
        FailureCase{"refused connection with password",
                    "DELETE",
                    "http://user:s3cret@127.0.0.1:1/",
                    {},
                    "Http Request: ",
                    false}),
    varnholt_test::NameCaseByWhat());

TEST(RequestFailureTest, ReportIsNoMoreSpecificStandardType) {
  try {
    ExecuteRequest("PUT", kClosedPort, {}, "");
    FAIL() << "no failure";
  } catch (const std::runtime_error&) {
    FAIL() << "callers rely on std::exception only";
  } catch (const std::exception& failure) {
    EXPECT_STREQ("Http Request: unknown method", failure.what());
  }
}

}  // namespace
}  // namespace varnholt::http

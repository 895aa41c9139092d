// Exchanges through Varnholt.dll with the test server, over http directly
// and over https through nginx.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "HexText.h"
#include "ServerUrl.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

// `serverVariable` is the name handed to ServerUrl, not a URL itself.
struct SchemeCase {
  const char* what;
  const char* serverVariable;
};

// Runs each of its tests once per scheme, with the same expectations, so that a difference between
// http and https shows as a failure of one of the two.
class ExchangeTest : public testing::TestWithParam<SchemeCase> {
 protected:
  // Joins the two as they are, so `path` has to bring its own leading slash.
  std::string url(const std::string& path) const {
    return ServerUrl(GetParam().serverVariable) + path;
  }
};

// The server answers /echo paths with the request as it arrived, so the response body shows what
// really went out. The body handed to GET must not be in it.
TEST_P(ExchangeTest, GetSendsTheHeadersAndReturnsTheResponse) {
  const CallOutcome outcome =
      Attempt("GET", url("/echo/get"), {{"X-Test", "one"}}, "ignored by GET");
  // Stops the test here on failure, since the checks below need a response to look at.
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  const WireRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ("GET", echoed.method);
  EXPECT_EQ("/echo/get", echoed.target);
  // The fallback "(none)" turns a missing header into a readable mismatch.
  EXPECT_EQ("one", echoed.header("X-Test").value_or("(none)"));
  EXPECT_EQ("", echoed.body);
}

TEST_P(ExchangeTest, PostSendsTheBodyAsJsonContent) {
  // The length is given because the text holds a NUL; without it the string would end after 15 of
  // its 19 bytes, just before the NUL.
  const std::string body = std::string("{\"a\":1,\"nul\":\"x\0y\"}", 19);
  const CallOutcome outcome = Attempt("POST", url("/echo/post"), {}, body);
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  const WireRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ("POST", echoed.method);
  EXPECT_EQ(body, echoed.body) << "the body goes out whole, NUL included";
  // The call passes no headers, so this type is the library's default for POST.
  EXPECT_EQ("application/json; charset=utf-8",
            echoed.header("Content-Type").value_or("(none)"));
}

// Leaves out the body argument altogether. The request must still announce its empty body with a
// Content-Length of 0 and carry the JSON type.
TEST_P(ExchangeTest, ThreeParameterPostSendsEmptyJsonContent) {
  const CallOutcome outcome = Attempt("POST", url("/echo/empty"), {});
  ASSERT_TRUE(Returned(outcome));
  const WireRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ("POST", echoed.method);
  EXPECT_EQ("", echoed.body);
  EXPECT_EQ("0", echoed.header("Content-Length").value_or("(none)"));
  EXPECT_EQ("application/json; charset=utf-8",
            echoed.header("Content-Type").value_or("(none)"));
}

TEST_P(ExchangeTest, DeleteSendsNoBody) {
  // A body is passed on purpose, to show that it is dropped.
  const CallOutcome outcome =
      Attempt("DELETE", url("/echo/delete"), {}, "ignored by DELETE");
  ASSERT_TRUE(Returned(outcome));
  const WireRequest echoed = ParseEcho(outcome.body);
  EXPECT_EQ("DELETE", echoed.method);
  EXPECT_EQ("", echoed.body);
}

// An HTTP error status is an ordinary result, not a failed call: the caller gets the status and
// the server's text.
TEST_P(ExchangeTest, ErrorStatusesComeBackWithTheirBodies) {
  for (const int status : {404, 500}) {
    const CallOutcome outcome =
        Attempt("GET",
                url("/reply?status=" + std::to_string(status) +
                    "&type=text%2Fplain&body=" + HexEncoded("it failed")),
                {}, "");
    ASSERT_TRUE(Returned(outcome));
    EXPECT_EQ(status, outcome.status);
    EXPECT_EQ("it failed", outcome.body);
  }
}

// A 204 response has no content, which must come back as empty text and not as a failure.
TEST_P(ExchangeTest, EmptyResponseBodyGivesEmptyText) {
  const CallOutcome outcome =
      Attempt("DELETE", url("/reply?status=204"), {}, "");
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(204, outcome.status);
  EXPECT_EQ("", outcome.body);
}

// A row added here runs the whole suite above once more.
INSTANTIATE_TEST_SUITE_P(
    Schemes, ExchangeTest,
    testing::Values(SchemeCase{"http", "VARNHOLT_TEST_HTTP_URL"},
                    SchemeCase{"https", "VARNHOLT_TEST_HTTPS_URL"}),
    NameCaseByWhat());

// `value` is what the caller passes and `onTheWire` what the server must receive. Both are
// std::string so that a value can contain a NUL.
struct HeaderValueCase {
  const char* what;
  std::string value;
  std::string onTheWire;
};

class HeaderValueTest : public testing::TestWithParam<HeaderValueCase> {};

// Header values reach the server escaped: every control character but the
// tab as "%xx".
TEST_P(HeaderValueTest, ArrivesEscaped) {
  const CallOutcome outcome =
      Attempt("GET", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo/header",
              {{"X-Value", GetParam().value}}, "");
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(GetParam().onTheWire,
            ParseEcho(outcome.body).header("X-Value").value_or("(none)"));
}

// In the "injected header" case CR and LF become "%0d" and "%0a", so the Set-Cookie text stays
// inside the one value and starts no header line of its own. The percent sign is no control
// character and goes out unchanged, not as "%25".
INSTANTIATE_TEST_SUITE_P(
    Values, HeaderValueTest,
    testing::Values(HeaderValueCase{"line break", "a\r\nb", "a%0d%0ab"},
                    HeaderValueCase{"injected header", "v\r\nSet-Cookie: x=1",
                                    "v%0d%0aSet-Cookie: x=1"},
                    HeaderValueCase{"NUL", std::string("a\0b", 3), "a%00b"},
                    HeaderValueCase{"tab", "a\tb", "a\tb"},
                    HeaderValueCase{"delete", "a\x7f", "a%7f"},
                    HeaderValueCase{"percent sign", "100%", "100%"}),
    NameCaseByWhat());

TEST(HeaderTest, CallersHeaderReplacesTheClientsOwn) {
  const CallOutcome outcome =
      Attempt("POST", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo/type",
              {{"Content-Type", "text/plain"}}, "x");
  ASSERT_TRUE(Returned(outcome));
  const WireRequest echoed = ParseEcho(outcome.body);
  // Counts the lines, because looking up the value alone would not reveal a second Content-Type
  // sent beside the caller's.
  int contentTypes = 0;
  for (const auto& header : echoed.headers) {
    if (header.first == "Content-Type") ++contentTypes;
  }
  EXPECT_EQ(1, contentTypes);
  EXPECT_EQ("text/plain", echoed.header("Content-Type").value_or("(none)"));
}

// An empty `headers` map stands for a caller who sets no User-Agent.
struct UserAgentCase {
  const char* what;
  std::map<std::string, std::string> headers;
  std::string onTheWire;
};

class UserAgentTest : public testing::TestWithParam<UserAgentCase> {};

// One User-Agent line goes out: the library's own, or the caller's instead
// of it whatever the case of its name.
TEST_P(UserAgentTest, OneUserAgentGoesOut) {
  const CallOutcome outcome =
      Attempt("GET", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo/agent",
              GetParam().headers, "");
  ASSERT_TRUE(Returned(outcome));
  // Collects the value of every matching line, so the single comparison below checks number and
  // content: no line gives an empty list, and two lines give a list that is too long.
  std::vector<std::string> agents;
  for (const auto& header : ParseEcho(outcome.body).headers) {
    // Header names are case-insensitive in HTTP, so a line named "user-agent" has to be counted
    // too.
    if (SameHeaderName(header.first, "User-Agent")) {
      agents.push_back(header.second);
    }
  }
  EXPECT_EQ(std::vector<std::string>{GetParam().onTheWire}, agents);
}

// VARNHOLT_VERSION has to be a string literal, since it is joined to "Varnholt/" by literal
// concatenation.
INSTANTIATE_TEST_SUITE_P(
    Callers, UserAgentTest,
    testing::Values(
        UserAgentCase{"library default", {}, "Varnholt/" VARNHOLT_VERSION},
        UserAgentCase{"caller's", {{"User-Agent", "caller/1"}}, "caller/1"},
        UserAgentCase{
            "caller's lower case", {{"user-agent", "caller/2"}}, "caller/2"}),
    NameCaseByWhat());

// The names are given as X-B, X-A, X-Empty and must arrive sorted.
TEST(HeaderTest, HeadersGoOutInNameOrderAndEmptyValuesAreSent) {
  const CallOutcome outcome =
      Attempt("GET", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo/order",
              {{"X-B", "2"}, {"X-A", "1"}, {"X-Empty", ""}}, "");
  ASSERT_TRUE(Returned(outcome));
  const WireRequest echoed = ParseEcho(outcome.body);
  std::vector<std::string> callers;
  for (const auto& header : echoed.headers) {
    // Keeps only names that begin with "X-", so headers the client adds itself do not disturb the
    // comparison.
    if (header.first.rfind("X-", 0) == 0) callers.push_back(header.first);
  }
  EXPECT_EQ((std::vector<std::string>{"X-A", "X-B", "X-Empty"}), callers);
  // An empty value differs from "(none)", so this tells a header sent empty from one left out.
  EXPECT_EQ("", echoed.header("X-Empty").value_or("(none)"));
}

}  // namespace
}  // namespace varnholt_test

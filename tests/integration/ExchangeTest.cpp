// The main path: GET, POST and DELETE against nginx over HTTP and HTTPS
// return the final status and the body, error statuses included, without
// an exception.

#include <algorithm>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "LoopbackServers.h"
#include "NginxServer.h"

namespace varnholt_test {
namespace {

// Three parameterized suites send requests to nginx through Attempt and compare the outcome with a
// fixed expectation. The first crosses a table of methods and targets with the two listeners, the
// second checks a large body byte for byte, and the third sets two overloads side by side. Each
// asserts that the call returned before it looks at status or body, so a call that threw is
// reported as that and not as a wrong status.
struct ExchangeCase {
  const char* method;
  const char* target;
  int status;
  const char* body;
};

// Method and target together must be unique, since the test names are built from them. The 500
// rows expect plain text where the other bodies are JSON, and the 204 rows expect an empty body
// because such a response has none.
const ExchangeCase _exchangeCases[] = {
    {"GET", "/method", 200, R"({"method":"GET"})"},
    {"POST", "/method", 200, R"({"method":"POST"})"},
    {"DELETE", "/method", 200, R"({"method":"DELETE"})"},
    {"POST", "/status/201", 201, R"({"created":true})"},
    {"GET", "/status/404", 404, R"({"error":"not found"})"},
    {"POST", "/status/404", 404, R"({"error":"not found"})"},
    {"DELETE", "/status/404", 404, R"({"error":"not found"})"},
    {"GET", "/status/500", 500, "internal failure"},
    {"POST", "/status/500", 500, "internal failure"},
    {"DELETE", "/status/500", 500, "internal failure"},
    {"GET", "/status/204", 204, ""},
    {"POST", "/status/204", 204, ""},
    {"DELETE", "/status/204", 204, ""},
};

class ExchangeTest
    : public ::testing::TestWithParam<std::tuple<Listener, ExchangeCase>> {
 protected:
  NginxServer& nginx() { return LoopbackServers::Get().nginx(); }
};

TEST_P(ExchangeTest, ReturnsStatusAndBody) {
  const Listener listener = std::get<0>(GetParam());
  const ExchangeCase& exchange = std::get<1>(GetParam());

  // The same JSON body is passed for every row, GET and DELETE included.
  CallOutcome outcome =
      Attempt(exchange.method, nginx().url(listener, exchange.target), {},
              R"({"sent":true})");

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(exchange.status, outcome.status);
  // One side is a std::string, so this compares the text and not the pointers.
  EXPECT_EQ(exchange.body, outcome.body);
}

// Combine pairs both listeners with all 13 rows, which makes 26 tests. The order of its arguments
// must match the tuple that the fixture declares.
INSTANTIATE_TEST_SUITE_P(
    OverHttpAndHttps, ExchangeTest,
    ::testing::Combine(::testing::Values(Listener::http, Listener::https),
                       ::testing::ValuesIn(_exchangeCases)),
    [](const ::testing::TestParamInfo<ExchangeTest::ParamType>& info) {
      const ExchangeCase& exchange = std::get<1>(info.param);
      // GoogleTest requires names that are unique within the suite and made of letters, digits and
      // underscores, so the target goes through CaseName for its slashes.
      return ListenerName(std::get<0>(info.param)) + "_" + exchange.method +
             "_" + CaseName(exchange.target);
    });

struct LargeBodyCase {
  Listener listener;
  const char* target;
};

class LargeBodyTest : public ::testing::TestWithParam<LargeBodyCase> {};

TEST_P(LargeBodyTest, ArrivesIntact) {
  const std::string& expected = NginxServer::LargeBody();

  CallOutcome outcome = Attempt("GET",
                                LoopbackServers::Get().nginx().url(
                                    GetParam().listener, GetParam().target),
                                {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  // Must stop the test on a difference in length: std::mismatch below gets no end for the received
  // body and would read past it if that were shorter than the expected one.
  ASSERT_EQ(expected.size(), outcome.body.size());
  // Compared without printing megabytes on a mismatch.
  EXPECT_TRUE(outcome.body == expected)
      << "first difference at byte "
      << std::mismatch(expected.begin(), expected.end(), outcome.body.begin())
                 .first -
             expected.begin();
}

// The /gzip/ targets are held to the same bytes as the /files/ ones, so a body handed over still
// compressed would fail.
INSTANTIATE_TEST_SUITE_P(
    Files, LargeBodyTest,
    ::testing::Values(LargeBodyCase{Listener::http, "/files/large.txt"},
                      LargeBodyCase{Listener::https, "/files/large.txt"},
                      LargeBodyCase{Listener::http, "/gzip/large.txt"},
                      LargeBodyCase{Listener::https, "/gzip/large.txt"}),
    [](const ::testing::TestParamInfo<LargeBodyCase>& info) {
      return ListenerName(info.param.listener) + "_" +
             CaseName(info.param.target);
    });

// The three-parameter overload is the four-parameter one with an empty body.
class ThreeParameterOverloadTest
    : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreeParameterOverloadTest, ReturnsWhatTheFourParameterOneReturns) {
  const std::string url =
      LoopbackServers::Get().nginx().url(Listener::https, "/method");

  CallOutcome three = Attempt(GetParam(), url, {});
  CallOutcome four = Attempt(GetParam(), url, {}, "");

  ASSERT_TRUE(Returned(three));
  ASSERT_TRUE(Returned(four));
  EXPECT_EQ(four.status, three.status);
  EXPECT_EQ(four.body, three.body);
  // Two equal answers could both be wrong, so the body is also checked against the method itself:
  // for GET it must be {"method":"GET"}.
  EXPECT_EQ(std::string(R"({"method":")") + GetParam() + "\"}", three.body);
}

// Without a name generator GoogleTest numbers these tests 0, 1 and 2 in the order of the values.
INSTANTIATE_TEST_SUITE_P(EachMethod, ThreeParameterOverloadTest,
                         ::testing::Values("GET", "POST", "DELETE"));

}  // namespace
}  // namespace varnholt_test

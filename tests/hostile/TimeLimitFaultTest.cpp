// Slow and silent servers end the call when the time limit passes, with
// "Http Request: " and a reason, whatever part of the exchange they stall
// in. The limit is shortened through the platform layer's test seam; the
// calls take the same path as the public call.

#include <chrono>
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "FaultServer.h"
#include "http/RequestExecution.h"
#include "platform/HttpClient.h"

namespace varnholt_test {
namespace {

using Trigger = FaultReply::Trigger;
using Pace = FaultReply::Pace;
using Ending = FaultReply::Ending;

const std::chrono::milliseconds _limit(1500);
// Generous: the point is that the limit, not the server, ends the call.
const std::chrono::seconds _slack(10);

struct StallCase {
  const char* label;
  FaultReply reply;
};

const StallCase _stalls[] = {
    {"never answers", {"", Trigger::request, Pace::whole, Ending::silence}},
    {"never reads the upload",
     {"", Trigger::head, Pace::whole, Ending::silence}},
    {"trickles the whole answer",
     {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\ntwenty bytes of body",
      Trigger::request, Pace::oneBytePerSecond, Ending::keepAlive}},
    {"silent after the status line",
     {"HTTP/1.1 200 OK\r\n", Trigger::request, Pace::whole, Ending::silence}},
    {"silent after the headers",
     {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", Trigger::request,
      Pace::whole, Ending::silence}},
    {"silent mid body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", Trigger::request,
      Pace::whole, Ending::silence}},
    {"trickles a chunked body",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "1\r\na\r\n1\r\nb\r\n1\r\nc\r\n1\r\nd\r\n0\r\n\r\n",
      Trigger::request, Pace::oneBytePerSecond, Ending::keepAlive}},
    {"endless chunked body",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
      Trigger::request, Pace::whole, Ending::silence}},
};

class TimeLimitFaultTest : public ::testing::TestWithParam<StallCase> {
 protected:
  void SetUp() override {
    varnholt::platform::HttpClient::setTimeLimitForTesting(_limit);
  }
  void TearDown() override {
    varnholt::platform::HttpClient::setTimeLimitForTesting(
        varnholt::platform::HttpClient::kTimeLimit);
  }

  // Calls the URL and checks the call failed in the client within the
  // limit and the slack.
  void expectTimedOut(const std::string& method, const std::string& url,
                      const std::string& body) {
    const auto start = std::chrono::steady_clock::now();
    try {
      std::pair<int, std::string> result =
          varnholt::http::ExecuteRequest(method, url, {}, body);
      ADD_FAILURE() << method << " returned (" << result.first << ", "
                    << ::testing::PrintToString(result.second) << ")";
    } catch (const std::exception& failure) {
      const std::string text = failure.what();
      EXPECT_EQ(0u, text.rfind("Http Request: ", 0)) << text;
      EXPECT_GT(text.size(), std::string("Http Request: ").size()) << text;
    } catch (...) {
      ADD_FAILURE() << method << " threw something else than std::exception";
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, _limit - std::chrono::milliseconds(100)) << method;
    EXPECT_LT(took, _limit + _slack) << method;
  }
};

TEST_P(TimeLimitFaultTest, EndsTheCallWhenTheLimitPasses) {
  FaultServer server;
  server.route("/stall", GetParam().reply);
  const std::string upload(std::size_t{8} << 20, 'u');

  expectTimedOut("GET", server.url("/stall"), "");
  expectTimedOut("POST", server.url("/stall"), "\"" + upload + "\"");
}

INSTANTIATE_TEST_SUITE_P(Stalls, TimeLimitFaultTest,
                         ::testing::ValuesIn(_stalls),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                           return CaseName(info.param.label);
                         });

// The limit covers the whole exchange: a chain of redirects that each take
// a second, less than the limit, does not restart it at every hop.
TEST_F(TimeLimitFaultTest, RedirectsShareOneLimit) {
  FaultServer server;
  server.route("/hop",
               {"HTTP/1.1 302 Found\r\nLocation: /hop\r\n"
                "Content-Length: 0\r\n\r\n",
                Trigger::request, Pace::oneSecondLate, Ending::keepAlive});

  expectTimedOut("GET", server.url("/hop"), "");
  EXPECT_LE(server.requests().size(), 3u);
}

}  // namespace
}  // namespace varnholt_test

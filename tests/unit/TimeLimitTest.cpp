#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "LoopbackSocket.h"
#include "http/RequestExecution.h"
#include "platform/HttpClient.h"

namespace varnholt::http {
namespace {

class TimeLimitTest : public testing::Test {
 protected:
  void TearDown() override {
    platform::HttpClient::setTimeLimitForTesting(
        platform::HttpClient::kTimeLimit);
  }
};

TEST_F(TimeLimitTest, ServerThatNeverAnswersEndsTheCallWhenTheLimitPasses) {
  // The kernel completes the connection; nothing ever reads or answers.
  const varnholt_test::SilentPort server;
  platform::HttpClient::setTimeLimitForTesting(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  try {
    ExecuteRequest("GET",
                   "http://127.0.0.1:" + std::to_string(server.port()) + "/",
                   {}, "");
    FAIL() << "a silent server produced a result";
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    EXPECT_EQ(0u, text.rfind("Http Request: ", 0)) << text;
    EXPECT_NE(std::string::npos, text.find("timed out")) << text;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Generous bounds: the point is that the limit, not the server, ended it.
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(20));
}

}  // namespace
}  // namespace varnholt::http

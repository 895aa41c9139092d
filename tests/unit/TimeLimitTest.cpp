#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "http/RequestExecution.h"
#include "platform/HttpClient.h"

namespace varnholt::http {
namespace {

// A loopback port that accepts connections (the kernel completes them) but
// never reads or answers.
class SilentServer {
 public:
  SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (socket_ < 0 || ::bind(socket_, generic, length) != 0 ||
        ::listen(socket_, 8) != 0 ||
        ::getsockname(socket_, generic, &length) != 0) {
      ADD_FAILURE() << "cannot listen on the loopback address";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (socket_ >= 0) ::close(socket_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
  }

 private:
  int socket_;
  int port_ = 0;
};

class TimeLimitTest : public testing::Test {
 protected:
  void TearDown() override {
    platform::HttpClient::setTimeLimitForTesting(
        platform::HttpClient::kTimeLimit);
  }
};

TEST_F(TimeLimitTest, ServerThatNeverAnswersEndsTheCallWhenTheLimitPasses) {
  const SilentServer server;
  platform::HttpClient::setTimeLimitForTesting(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  try {
    ExecuteRequest("GET", server.url(), {}, "");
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

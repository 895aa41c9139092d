// A kept-alive connection that has lain idle for long is not trusted with a
// POST, nor any request once it nears the timeout its server advertised:
// against a server that, like lighttpd, closes an idle connection only
// when the next request arrives, a POST after a pause would otherwise go
// unanswered and fail. The test seams shorten the bound for POST to a
// second; the calls take the same path as the public call.

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "WireRequest.h"
#include "http/RequestExecution.h"
#include "platform/posix/ConnectionPool.h"
#include "platform/posix/ConnectionReuse.h"

namespace varnholt_test {
namespace {

using std::chrono::milliseconds;
using varnholt::platform::ConnectionPool;
using varnholt::platform::ConnectionReuse;

// Answers each request with "200 OK" and the body "kept" on a connection
// kept alive, with a Keep-Alive field where one is given; a request that
// arrives on a connection idle for longer than `timeout` is not answered:
// the connection closes.
class IdleClosingServer : public LoopbackServer {
 public:
  explicit IdleClosingServer(milliseconds timeout,
                             const std::string& keepAlive = std::string())
      : timeout_(timeout),
        reply_("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n" +
               (keepAlive.empty() ? std::string()
                                  : "Keep-Alive: " + keepAlive + "\r\n") +
               "\r\nkept") {
    start();
  }
  ~IdleClosingServer() override { stop(); }

  std::size_t unanswered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unanswered_;
  }

 private:
  void serveConnection(int connection) override {
    std::string pending;
    bool answered = false;
    auto idleSince = std::chrono::steady_clock::now();
    for (;;) {
      std::size_t length = 0;
      while ((length = CompleteRequestLength(pending)) == 0) {
        if (!ReceiveMore(connection, pending)) {
          release(connection);
          return;
        }
      }
      if (answered && std::chrono::steady_clock::now() - idleSince > timeout_) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++unanswered_;
        break;
      }
      pending.erase(0, length);
      if (!SendAll(connection, reply_)) break;
      answered = true;
      idleSince = std::chrono::steady_clock::now();
    }
    release(connection);
  }

  const milliseconds timeout_;
  const std::string reply_;
  std::size_t unanswered_ = 0;  // guarded by mutex_
};

bool Returns(const char* method, const std::string& url) {
  try {
    return varnholt::http::ExecuteRequest(method, url, {}, "{}").second ==
           "kept";
  } catch (...) {
    return false;
  }
}

class IdleConnectionTest : public ::testing::Test {
 protected:
  IdleConnectionTest() {
    ConnectionPool::setMaxIdleAgeForTesting(ConnectionPool::kMaxIdleAge);
    ConnectionReuse::setMaxIdleBeforeUnsafeForTesting(std::chrono::seconds(1));
  }
  ~IdleConnectionTest() override {
    ConnectionReuse::setMaxIdleBeforeUnsafeForTesting(
        ConnectionReuse::kMaxIdleBeforeUnsafe);
  }
};

TEST_F(IdleConnectionTest, PostAfterAPauseGoesOnANewConnection) {
  IdleClosingServer server(milliseconds(1500));
  ASSERT_TRUE(Returns("GET", server.url("/")));

  std::this_thread::sleep_for(milliseconds(1600));

  EXPECT_TRUE(Returns("POST", server.url("/")));
  EXPECT_EQ(0u, server.unanswered());
  EXPECT_EQ(2u, server.acceptedConnections());
}

TEST_F(IdleConnectionTest, PostAfterAShortPauseReusesTheConnection) {
  IdleClosingServer server(milliseconds(1500));
  ASSERT_TRUE(Returns("GET", server.url("/")));

  std::this_thread::sleep_for(milliseconds(200));

  EXPECT_TRUE(Returns("POST", server.url("/")));
  EXPECT_EQ(1u, server.acceptedConnections());
}

TEST_F(IdleConnectionTest, GetAfterAPauseKeepsTheConnection) {
  IdleClosingServer server(milliseconds(5000));
  ASSERT_TRUE(Returns("GET", server.url("/")));

  std::this_thread::sleep_for(milliseconds(1600));

  EXPECT_TRUE(Returns("GET", server.url("/")));
  EXPECT_TRUE(Returns("DELETE", server.url("/")));
  EXPECT_EQ(1u, server.acceptedConnections());
}

// timeout=2: no request goes on the connection once it has been idle for
// a second.
TEST_F(IdleConnectionTest, AdvertisedTimeoutLimitsEveryRequest) {
  IdleClosingServer server(milliseconds(2000), "timeout=2, max=100");
  ASSERT_TRUE(Returns("GET", server.url("/")));
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(Returns("GET", server.url("/")));
  EXPECT_EQ(1u, server.acceptedConnections());

  std::this_thread::sleep_for(milliseconds(1200));

  EXPECT_TRUE(Returns("GET", server.url("/")));
  EXPECT_EQ(2u, server.acceptedConnections());
  EXPECT_EQ(0u, server.unanswered());
}

}  // namespace
}  // namespace varnholt_test

// The process-wide pool of connections keeps within its bounds: after many
// threads have ended, no more idle holders and connections than the bound,
// and none past the idle age, which the pool's test seam shortens. The
// calls take the same path as the public call.

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "http/RequestExecution.h"
#include "platform/posix/ConnectionPool.h"

namespace varnholt_test {
namespace {

using varnholt::platform::ConnectionPool;

const std::chrono::seconds _limit(20);

const FaultReply _keptAlive = KeptAliveReply(FaultReply::Pace::whole);
// Long enough for calls started together to be under way at once.
const FaultReply _keptAliveLate =
    KeptAliveReply(FaultReply::Pace::oneSecondLate);

bool Returns(const std::string& url) {
  try {
    return varnholt::http::ExecuteRequest("GET", url, {}, "").second == "kept";
  } catch (...) {
    return false;
  }
}

TEST(ConnectionPoolBoundTest, EndedThreadsLeaveNoMoreThanTheBound) {
  FaultServer server;
  server.route("/late", _keptAliveLate);
  const std::size_t over = 8;
  const std::size_t threadCount = ConnectionPool::kMaxIdleHolders + over;
  std::vector<char> returned(threadCount, 0);

  std::vector<std::thread> threads;
  for (std::size_t thread = 0; thread < threadCount; ++thread) {
    threads.emplace_back([&, thread] {
      returned[thread] = static_cast<char>(Returns(server.url("/late")));
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t thread = 0; thread < threadCount; ++thread) {
    EXPECT_TRUE(returned[thread]) << "thread " << thread;
  }
  EXPECT_EQ(threadCount, server.acceptedConnections());
  EXPECT_EQ(ConnectionPool::kMaxIdleHolders, ConnectionPool::IdleHolders());
  EXPECT_LE(ConnectionPool::IdleConnections(),
            ConnectionPool::kMaxIdleConnections);
  EXPECT_TRUE(server.awaitClosedConnections(over, _limit))
      << server.closedConnections() << " of " << over << " closed";
  EXPECT_EQ(over, server.closedConnections());
}

TEST(ConnectionPoolBoundTest, NoConnectionOutlivesTheIdleAge) {
  ConnectionPool::setMaxIdleAgeForTesting(std::chrono::seconds(1));
  FaultServer idle;
  idle.route("/kept", _keptAlive);
  FaultServer other;
  other.route("/kept", _keptAlive);

  ASSERT_TRUE(Returns(idle.url("/kept")));
  ASSERT_TRUE(Returns(idle.url("/kept")));
  EXPECT_EQ(1u, idle.acceptedConnections()) << "the connection was not kept";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Any call closes what has been idle too long.
  std::thread([&] { EXPECT_TRUE(Returns(other.url("/kept"))); }).join();

  EXPECT_TRUE(idle.awaitClosedConnections(1, _limit));
  ASSERT_TRUE(Returns(idle.url("/kept")));
  EXPECT_EQ(2u, idle.acceptedConnections());
}

}  // namespace
}  // namespace varnholt_test

// Connections outlive calls, nothing else does: a header, credential or
// body of one call never reaches the next call sent over the same kept-alive
// connection, and a thread's connections close when the thread ends.

#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "EchoServer.h"
#include "EchoedCall.h"
#include "FaultServer.h"
#include "LoopbackServers.h"
#include "TestNames.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

EchoServer& Echo() { return LoopbackServers::Get().echo(); }

struct FirstCall {
  const char* label;
  const char* method;
  Headers headers;
  const char* body;
};

const FirstCall _firstCalls[] = {
    {"custom header", "GET", {{"X-First-Only", "1"}}, ""},
    {"authorization", "GET", {{"Authorization", "Bearer first-call"}}, ""},
    {"cookie", "DELETE", {{"Cookie", "first=call"}}, ""},
    {"accept encoding", "GET", {{"Accept-Encoding", "first-call"}}, ""},
    {"user agent", "GET", {{"User-Agent", "first-call/1"}}, ""},
    {"host", "GET", {{"Host", "first-call.example"}}, ""},
    {"content type of a post",
     "POST",
     {{"Content-Type", "first/call"}},
     "{\"first\":true}"},
    {"accept", "POST", {{"Accept", "first/call"}}, "{\"first\":true}"},
};

class ReusedConnectionTest : public ::testing::TestWithParam<FirstCall> {};

TEST_P(ReusedConnectionTest, LaterCallsCarryNothingOfTheFirst) {
  const FirstCall& first = GetParam();
  std::size_t connections = Echo().connectionCount();

  EchoedCall firstCall =
      CallEchoServer(first.method, "/reuse/first", first.headers, first.body);
  std::vector<EchoedCall> later = {
      CallEchoServer("GET", "/reuse/get", {}),
      CallEchoServer("DELETE", "/reuse/delete", {}),
      CallEchoServer("POST", "/reuse/post", {}, "{\"later\":true}")};

  ASSERT_TRUE(Returned(firstCall.outcome));
  ASSERT_EQ(1u, firstCall.requestsArrived);
  const auto& sent = *first.headers.begin();
  ASSERT_EQ(std::vector<std::string>{sent.second},
            firstCall.wire.values(sent.first));
  EXPECT_EQ(connections + 1, Echo().connectionCount())
      << "the calls did not share one connection, so this shows nothing";
  for (const EchoedCall& call : later) {
    ASSERT_TRUE(Returned(call.outcome));
    ASSERT_EQ(1u, call.requestsArrived);
    for (const std::string& value : call.wire.values(sent.first)) {
      EXPECT_NE(sent.second, value) << call.raw;
    }
    EXPECT_EQ(std::string::npos, call.raw.find("first")) << call.raw;
  }
  EXPECT_EQ("", later[0].wire.body);
  EXPECT_FALSE(later[0].wire.has("Content-Length")) << later[0].raw;
  EXPECT_EQ("", later[1].wire.body);
  EXPECT_EQ("{\"later\":true}", later[2].wire.body);
  ASSERT_EQ(1u, later[2].wire.values("Content-Type").size());
  EXPECT_EQ(
      0u, later[2].wire.values("Content-Type")[0].rfind("application/json", 0));
}

INSTANTIATE_TEST_SUITE_P(FirstCalls, ReusedConnectionTest,
                         ::testing::ValuesIn(_firstCalls),
                         [](const ::testing::TestParamInfo<FirstCall>& info) {
                           return TestName(info.param.label);
                         });

const FaultReply _keptAlive = {
    "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept",
    FaultReply::Trigger::request, FaultReply::Pace::whole,
    FaultReply::Ending::keepAlive};

const std::chrono::seconds _closeLimit(20);

TEST(ThreadExitTest, ClosesTheThreadsConnection) {
  FaultServer server;
  server.route("/kept", _keptAlive);
  std::promise<CallOutcome> called;
  std::promise<void> mayExit;
  std::future<void> exitAllowed = mayExit.get_future();

  std::thread caller([&] {
    CallOutcome first = Attempt("GET", server.url("/kept"), {});
    CallOutcome second = Attempt("GET", server.url("/kept"), {});
    called.set_value(first.returned ? second : first);
    exitAllowed.wait();
  });
  CallOutcome outcome = called.get_future().get();
  const std::size_t acceptedWhileAlive = server.acceptedConnections();
  const std::size_t closedWhileAlive = server.closedConnections();
  mayExit.set_value();
  caller.join();

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ("kept", outcome.body);
  EXPECT_EQ(1u, acceptedWhileAlive);
  EXPECT_EQ(0u, closedWhileAlive) << "the connection was not kept for reuse";
  EXPECT_TRUE(server.awaitClosedConnections(1, _closeLimit))
      << "the ended thread's connection is still open";
}

TEST(ThreadExitTest, ManyEndedThreadsCloseAllTheirConnections) {
  FaultServer server;
  server.route("/kept", _keptAlive);
  const std::size_t threadCount = 16;
  std::vector<CallOutcome> outcomes(threadCount);

  std::vector<std::thread> threads;
  for (std::size_t thread = 0; thread < threadCount; ++thread) {
    threads.emplace_back([&, thread] {
      outcomes[thread] = Attempt("GET", server.url("/kept"), {});
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  for (const CallOutcome& outcome : outcomes) {
    EXPECT_TRUE(Returned(outcome));
  }
  EXPECT_EQ(threadCount, server.acceptedConnections());
  EXPECT_TRUE(server.awaitClosedConnections(threadCount, _closeLimit))
      << server.closedConnections() << " of " << threadCount << " closed";
}

}  // namespace
}  // namespace varnholt_test

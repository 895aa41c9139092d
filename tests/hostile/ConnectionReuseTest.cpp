// Connections outlive calls and the threads that made them, nothing else
// does: a header, credential or body of one call never reaches the next
// call sent over the same kept-alive connection or easy handle; a later thread
// reuses an ended thread's connection and TLS session; calls at once never
// share a connection; one thread keeps a connection to each of many hosts.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoServer.h"
#include "EchoedCall.h"
#include "FaultServer.h"
#include "LoopbackServers.h"
#include "NginxServer.h"
#include "OpenSslServer.h"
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
                           return CaseName(info.param.label);
                         });

// One call, and where it goes: the echo server (a path), or nginx (a
// listener and a path).
struct Call {
  const char* method;
  Listener listener;  // Listener::http with echo: the echo server itself
  bool echo;
  const char* target;
  Headers headers;
  const char* body;  // nullptr: the three-parameter call
};

CallOutcome Make(const Call& call) {
  const std::string url = call.echo ? Echo().url(call.target)
                                    : LoopbackServers::Get().nginx().url(
                                          call.listener, call.target);
  return call.body == nullptr
             ? Attempt(call.method, url, call.headers)
             : Attempt(call.method, url, call.headers, call.body);
}

// A call, then another on the same thread: on one holder of connections,
// whose easy handle the second reuses where libcurl allows that.
struct CallThenCall {
  const char* label;
  Call first;
  Call second;  // always to the echo server
  // The header lines the second request must carry besides the caller's
  // own: Host, User-Agent, Accept and Accept-Encoding always.
  std::vector<std::string> contentHeaders;
};

const std::vector<std::string> _none;
const std::vector<std::string> _ofContent = {"Content-Length", "Content-Type"};

const CallThenCall _callsThenCalls[] = {
    {"post then get",
     {"POST", Listener::http, true, "/first", {}, "{\"first\":1}"},
     {"GET", Listener::http, true, "/later", {}, nullptr},
     _none},
    {"post then delete",
     {"POST", Listener::http, true, "/first", {}, "{\"first\":1}"},
     {"DELETE", Listener::http, true, "/later", {}, nullptr},
     _none},
    {"delete then get",
     {"DELETE", Listener::http, true, "/first", {}, nullptr},
     {"GET", Listener::http, true, "/later", {}, nullptr},
     _none},
    {"delete then post",
     {"DELETE", Listener::http, true, "/first", {}, nullptr},
     {"POST", Listener::http, true, "/later", {}, "{\"later\":2}"},
     _ofContent},
    {"get then post",
     {"GET", Listener::http, true, "/first", {}, nullptr},
     {"POST", Listener::http, true, "/later", {}, "{\"later\":2}"},
     _ofContent},
    {"long body then short",
     {"POST",
      Listener::http,
      true,
      "/first",
      {},
      "{\"first\":\"a longer body\"}"},
     {"POST", Listener::http, true, "/later", {}, "{}"},
     _ofContent},
    {"many headers then one",
     {"GET",
      Listener::http,
      true,
      "/first",
      {{"X-First-A", "first"},
       {"X-First-B", "first"},
       {"Authorization", "Bearer first"},
       {"Content-Type", "first/type"},
       {"Expect", "first"}},
      nullptr},
     {"GET", Listener::http, true, "/later", {{"X-Later", "2"}}, nullptr},
     _none},
    {"one header then others",
     {"POST", Listener::http, true, "/first", {{"X-First", "first"}}, "{}"},
     {"POST",
      Listener::http,
      true,
      "/later",
      {{"X-Later-A", "2"}, {"X-Later-B", "2"}, {"Accept", "later/type"}},
      "{}"},
     _ofContent},
    {"redirected post then get",
     {"POST", Listener::http, false, "/redirect/307", {}, "{\"first\":1}"},
     {"GET", Listener::http, true, "/later", {}, nullptr},
     _none},
    {"redirect to another host then credentials",
     {"GET",
      Listener::http,
      false,
      "/redirect/to-other-host",
      {{"Authorization", "Bearer first"}},
      nullptr},
     {"GET",
      Listener::http,
      true,
      "/later",
      {{"Authorization", "Bearer later"}},
      nullptr},
     _none},
    {"https then http",
     {"POST", Listener::https, false, "/method", {{"X-First", "1"}}, "{}"},
     {"GET", Listener::http, true, "/later", {}, nullptr},
     _none},
};

EchoedCall CallTheEchoServer(const Call& call) {
  return call.body == nullptr
             ? CallEchoServer(call.method, call.target, call.headers)
             : CallEchoServer(call.method, call.target, call.headers,
                              call.body);
}

class CallThenCallTest : public ::testing::TestWithParam<CallThenCall> {};

// The second call's request is what it would be on a handle of its own:
// its method, its header lines only, its body only (none without one), the
// same as when it follows itself.
TEST_P(CallThenCallTest, TheSecondRequestCarriesNothingOfTheFirst) {
  const CallThenCall& calls = GetParam();
  ASSERT_TRUE(Returned(Make(calls.first)));
  const EchoedCall second = CallTheEchoServer(calls.second);
  const EchoedCall again = CallTheEchoServer(calls.second);

  ASSERT_TRUE(Returned(second.outcome));
  ASSERT_EQ(1u, second.requestsArrived);
  EXPECT_EQ(calls.second.method, second.wire.method);
  EXPECT_EQ(calls.second.target, second.wire.target);
  const std::string body =
      calls.second.body == nullptr ? "" : calls.second.body;
  EXPECT_EQ(body, second.wire.body);
  std::vector<std::string> expected = {"Accept", "Accept-Encoding", "Host",
                                       "User-Agent"};
  for (const auto& header : calls.second.headers) {
    if (std::find(expected.begin(), expected.end(), header.first) ==
        expected.end()) {
      expected.push_back(header.first);
    }
    EXPECT_EQ(std::vector<std::string>{header.second},
              second.wire.values(header.first));
  }
  expected.insert(expected.end(), calls.contentHeaders.begin(),
                  calls.contentHeaders.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names;
  for (const auto& header : second.wire.headers) names.push_back(header.first);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(expected, names) << second.raw;
  EXPECT_EQ(std::string::npos, second.raw.find("first")) << second.raw;
  if (calls.second.body == nullptr) {
    EXPECT_EQ(second.raw.size() - 4, second.raw.find("\r\n\r\n")) << second.raw;
  }
  ASSERT_TRUE(Returned(again.outcome));
  EXPECT_EQ(again.raw, second.raw);
}

INSTANTIATE_TEST_SUITE_P(
    OnOneHandle, CallThenCallTest, ::testing::ValuesIn(_callsThenCalls),
    [](const ::testing::TestParamInfo<CallThenCall>& info) {
      return CaseName(info.param.label);
    });

const FaultReply _keptAlive = KeptAliveReply(FaultReply::Pace::whole);
// Long enough for calls started together to be under way at once.
const FaultReply _keptAliveLate =
    KeptAliveReply(FaultReply::Pace::oneSecondLate);

const std::chrono::seconds _closeLimit(20);

CallOutcome AttemptOnNewThread(const std::string& url) {
  CallOutcome outcome;
  std::thread([&] { outcome = Attempt("GET", url, {}); }).join();
  return outcome;
}

TEST(ConnectionPoolTest, AnEndedThreadsConnectionServesALaterThread) {
  FaultServer server;
  server.route("/kept", _keptAlive);

  const CallOutcome first = AttemptOnNewThread(server.url("/kept"));
  const CallOutcome second = AttemptOnNewThread(server.url("/kept"));

  ASSERT_TRUE(Returned(first));
  ASSERT_TRUE(Returned(second));
  EXPECT_EQ("kept", second.body);
  EXPECT_EQ(1u, server.acceptedConnections());
  EXPECT_EQ(0u, server.closedConnections());
  EXPECT_EQ(2u, server.requests().size());
}

TEST(ConnectionPoolTest, CallsAtOnceNeverShareAConnection) {
  FaultServer server;
  server.route("/late", _keptAliveLate);
  const std::size_t threadCount = 4;
  std::vector<CallOutcome> outcomes(threadCount);

  std::vector<std::thread> threads;
  for (std::size_t thread = 0; thread < threadCount; ++thread) {
    threads.emplace_back([&, thread] {
      outcomes[thread] = Attempt("GET", server.url("/late"), {});
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (const CallOutcome& outcome : outcomes) {
    ASSERT_TRUE(Returned(outcome));
    EXPECT_EQ("kept", outcome.body);
  }
  EXPECT_EQ(threadCount, server.acceptedConnections());
  EXPECT_EQ(threadCount, server.requests().size());
}

// A thread that has never talked to a host resumes the TLS session that
// another thread made with it, on a connection of its own; its plain http
// call before does not keep it from the sessions.
TEST(ConnectionPoolTest, ATlsSessionIsResumedByAnotherThread) {
  OpenSslServer tls(LoopbackServers::Get().pki(), {});
  FaultServer busy;
  busy.route("/late", _keptAliveLate);
  FaultServer plain;
  plain.route("/kept", _keptAlive);

  const CallOutcome made = AttemptOnNewThread(tls.url());
  // The connections that served the first call are busy meanwhile, so the
  // next call cannot use them.
  std::thread occupier([&] { Attempt("GET", busy.url("/late"), {}); });
  ASSERT_TRUE(busy.awaitRequests(1, _closeLimit));
  CallOutcome plainCall;
  CallOutcome resumed;
  std::thread([&] {
    plainCall = Attempt("GET", plain.url("/kept"), {});
    resumed = Attempt("GET", tls.url(), {});
  }).join();
  occupier.join();

  ASSERT_TRUE(Returned(plainCall));

  ASSERT_TRUE(Returned(made));
  EXPECT_NE(std::string::npos, made.body.find("New, TLS")) << made.body;
  ASSERT_TRUE(Returned(resumed));
  EXPECT_NE(std::string::npos, resumed.body.find("Reused, TLS"))
      << resumed.body;
}

// Clients of many services keep a connection to each of them.
TEST(ConnectionPoolTest, OneThreadKeepsAConnectionPerHost) {
  const std::size_t hostCount = 32;
  std::vector<std::unique_ptr<FaultServer>> servers;
  for (std::size_t host = 0; host < hostCount; ++host) {
    servers.push_back(std::make_unique<FaultServer>());
    servers.back()->route("/kept", _keptAlive);
  }

  for (int round = 0; round < 10; ++round) {
    for (const auto& server : servers) {
      ASSERT_TRUE(Returned(Attempt("GET", server->url("/kept"), {})));
    }
  }

  for (const auto& server : servers) {
    EXPECT_EQ(1u, server->acceptedConnections());
    EXPECT_EQ(10u, server->requests().size());
  }
}

// Over the number of hosts that one holder of connections keeps, the
// connection used longest ago is the one closed.
TEST(ConnectionPoolTest, OverTheBoundTheLeastRecentlyUsedHostIsClosed) {
  const std::size_t hostCount = 65;
  std::vector<std::unique_ptr<FaultServer>> servers;
  for (std::size_t host = 0; host < hostCount; ++host) {
    servers.push_back(std::make_unique<FaultServer>());
    servers.back()->route("/kept", _keptAlive);
  }

  for (const auto& server : servers) {
    ASSERT_TRUE(Returned(Attempt("GET", server->url("/kept"), {})));
    // libcurl tells idle times apart to the millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  EXPECT_TRUE(servers.front()->awaitClosedConnections(1, _closeLimit));
  for (std::size_t host = 1; host < hostCount; ++host) {
    EXPECT_EQ(0u, servers[host]->closedConnections()) << "host " << host;
  }
}

}  // namespace
}  // namespace varnholt_test

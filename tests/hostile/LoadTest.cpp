// Load: 64 threads of 200 calls each, HTTP straight to the echo server and
// HTTPS to nginx, which passes the request on to it, all three methods,
// headers and bodies of each call's own. Every answer must be the echo of
// exactly what that call sent.

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "EchoServer.h"
#include "LoopbackServers.h"
#include "NginxServer.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

const int _threads = 64;
const int _callsPerThread = 200;
const char* const _methods[] = {"GET", "POST", "DELETE"};

struct PlannedCall {
  std::string method;
  std::string url;
  std::string target;
  Headers headers;
  std::string body;
};

PlannedCall Plan(int thread, int call) {
  const std::string id = std::to_string(thread) + "-" + std::to_string(call);
  PlannedCall planned;
  planned.method = _methods[(thread + call) % 3];
  planned.target = "/echo/load/" + id + "?q=" + std::to_string(call * 31);
  const bool secure = (thread + call / 3) % 2 == 0;
  LoopbackServers& servers = LoopbackServers::Get();
  planned.url = secure ? servers.nginx().url(Listener::https, planned.target)
                       : servers.echo().url(planned.target);
  // A header name of the call's own, so that a stray header from another
  // call would show as an extra name, not only as a wrong value.
  planned.headers = {{"X-Call-Id", id},
                     {"X-Only-" + std::to_string(call % 17), id + "/value"}};
  planned.body =
      "{\"call\":\"" + id + "\",\"pad\":\"" +
      std::string(static_cast<std::size_t>((call * 131) % 5000), 'p') + "\"}";
  return planned;
}

// What is wrong with the echo of `planned`, or "" when nothing is.
std::string Mismatch(const PlannedCall& planned, const CallOutcome& outcome) {
  if (!outcome.returned || outcome.status != 200) {
    return "no echo: " + ::testing::PrintToString(outcome.failure);
  }
  WireRequest wire;
  try {
    wire = ParseWireRequest(outcome.body);
  } catch (const std::runtime_error&) {
    return "not an echo: " + outcome.body.substr(0, 200);
  }
  if (wire.method != planned.method) return "method " + wire.method;
  if (wire.target != planned.target) return "target " + wire.target;
  for (const auto& header : planned.headers) {
    if (wire.values(header.first) != std::vector<std::string>{header.second}) {
      return "header " + header.first;
    }
  }
  for (const auto& header : wire.headers) {
    if (header.first.rfind("X-", 0) == 0 &&
        planned.headers.count(header.first) == 0) {
      return "foreign header " + header.first + ": " + header.second;
    }
  }
  const std::string expectedBody = planned.method == "POST" ? planned.body : "";
  if (wire.body != expectedBody)
    return "body of " + std::to_string(wire.body.size()) + " bytes";
  return "";
}

TEST(LoadTest, EveryCallGetsTheEchoOfWhatItSent) {
  std::vector<std::vector<std::string>> problems(_threads);
  std::vector<int> checked(_threads, 0);
  std::vector<std::thread> threads;
  threads.reserve(_threads);
  for (int thread = 0; thread < _threads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int call = 0; call < _callsPerThread; ++call) {
        PlannedCall planned = Plan(thread, call);
        CallOutcome outcome =
            Attempt(planned.method, planned.url, planned.headers, planned.body);
        std::string mismatch = Mismatch(planned, outcome);
        if (!mismatch.empty()) {
          problems[thread].push_back(planned.method + " " + planned.url + ": " +
                                     mismatch);
        }
        ++checked[thread];
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  std::vector<std::string> all;
  int total = 0;
  for (int thread = 0; thread < _threads; ++thread) {
    all.insert(all.end(), problems[thread].begin(), problems[thread].end());
    total += checked[thread];
  }
  if (all.size() > 20) all.resize(20);
  EXPECT_EQ(std::vector<std::string>{}, all);
  EXPECT_EQ(_threads * _callsPerThread, total);
  EXPECT_EQ(static_cast<std::size_t>(_threads * _callsPerThread),
            LoopbackServers::Get().echo().requests().size());
}

}  // namespace
}  // namespace varnholt_test

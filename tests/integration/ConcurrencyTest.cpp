// Many calls at once from many threads: each gets its own answer, with its
// own headers, body and thread locale.

#include <locale.h>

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

// Both tests hand a per-thread job to RunConcurrently, which gives each thread a list for its own
// problems and returns them merged after the join. The jobs note mismatches as text instead of
// asserting, and the test's own thread then compares the merged list with an empty one. The echo
// test tags its calls with an id, so an answer that reached the wrong caller shows up as a
// mismatch. The locale test instead fetches one URL from threads in two different locales.
const int _threads = 16;
const int _callsPerThread = 20;

// Runs `calls(thread, problems)` on `_threads` threads at once and returns
// every problem they noted.
template <typename Calls>
std::vector<std::string> RunConcurrently(Calls calls) {
  // Sized in full before the first thread starts, so that each thread appends to an element of its
  // own and no lock is needed.
  std::vector<std::vector<std::string>> problems(_threads);
  std::vector<std::thread> threads;
  threads.reserve(_threads);
  for (int thread = 0; thread < _threads; ++thread) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    // The rest is by reference, which holds because the joins below come before this function
    // returns.
    threads.emplace_back([&, thread] { calls(thread, problems[thread]); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::vector<std::string> all;
  for (const auto& noted : problems) {
    all.insert(all.end(), noted.begin(), noted.end());
  }
  return all;
}

TEST(ConcurrencyTest, EachCallGetsItsOwnEcho) {
  EchoServer& echo = LoopbackServers::Get().echo();

  std::vector<std::string> problems =
      RunConcurrently([&](int thread, std::vector<std::string>& noted) {
        for (int call = 0; call < _callsPerThread; ++call) {
          const std::string id =
              std::to_string(thread) + "-" + std::to_string(call);
          const std::string target = "/concurrent/" + id;
          // The padding grows by 97 characters a call, from none at call 0 to 1843 at call 19, so
          // calls in flight together can differ in length as well as in id.
          const std::string body =
              "{\"call\":\"" + id + "\",\"pad\":\"" +
              std::string(static_cast<std::size_t>(call * 97), 'x') + "\"}";
          CallOutcome outcome =
              Attempt("POST", echo.url(target),
                      {{"X-Call", id}, {"X-Split", id + "\r\nX: y"}}, body);
          if (!outcome.returned || outcome.status != 200) {
            noted.push_back(id + ": " +
                            ::testing::PrintToString(outcome.failure));
            continue;
          }
          WireRequest wire;
          // Caught here because an exception that leaves a thread's function ends the whole
          // process through std::terminate.
          try {
            wire = ParseWireRequest(outcome.body);
          } catch (const std::runtime_error& malformed) {
            noted.push_back(id + " got " +
                            ::testing::PrintToString(outcome.body));
            continue;
          }
          // Comparing with one-element lists also catches a header that arrives twice. For id 3-7
          // the line break in X-Split must come back escaped inside the one value, 3-7%0d%0aX: y,
          // and not as a second header X.
          if (wire.target != target ||
              wire.values("X-Call") != std::vector<std::string>{id} ||
              wire.values("X-Split") !=
                  std::vector<std::string>{id + "%0d%0aX: y"} ||
              wire.body != body) {
            noted.push_back(id + " got the echo " +
                            ::testing::PrintToString(outcome.body));
          }
        }
      });

  EXPECT_EQ(std::vector<std::string>{}, problems);
  // 16 threads times 20 calls: the echo server must hold exactly 320 requests, so a call sent
  // twice fails here even if its answer was right.
  EXPECT_EQ(static_cast<std::size_t>(_threads * _callsPerThread),
            echo.requests().size());
}

TEST(ConcurrencyTest, ThreadLocalesDoNotMix) {
  locale_t latin1 = LoopbackServers::Get().latin1Locale();
  const std::string url =
      LoopbackServers::Get().nginx().url(Listener::https, "/text/utf8");

  std::vector<std::string> problems =
      RunConcurrently([&](int thread, std::vector<std::string>& noted) {
        bool inLatin1 = thread % 2 == 0;
        // uselocale changes the calling thread only. Even threads switch to Latin-1 and odd ones
        // stay as they started, so both kinds run side by side.
        locale_t previous = inLatin1 ? uselocale(latin1) : nullptr;
        // The text is an e with acute accent and a euro sign. Latin-1 has the first as the byte E9
        // but lacks the second, which becomes a question mark; the odd threads expect the UTF-8
        // bytes of both.
        const std::string expected =
            inLatin1 ? "\xE9?" : "\xC3\xA9\xE2\x82\xAC";
        for (int call = 0; call < _callsPerThread; ++call) {
          CallOutcome outcome = Attempt("GET", url, {});
          if (!outcome.returned || outcome.body != expected) {
            noted.push_back("thread " + std::to_string(thread) + ": " +
                            ::testing::PrintToString(outcome.returned
                                                         ? outcome.body
                                                         : outcome.failure));
          }
        }
        if (inLatin1) {
          uselocale(previous);
        }
      });

  EXPECT_EQ(std::vector<std::string>{}, problems);
}

}  // namespace
}  // namespace varnholt_test

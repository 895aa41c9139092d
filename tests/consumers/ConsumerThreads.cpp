// A threaded program of a library user, for the check of the installed
// ThreadSanitizer suppressions: it is built with -fsanitize=thread against
// the installed (uninstrumented) library, and starts several threads that
// each make a few calls at once, GETs of the test service's /items, which
// must all come back with the expected answer.
//
//   consumer-threads http://127.0.0.1:PORT/items

#include <Varnholt.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer-threads URL\n");
    return 2;
  }
  const std::string url = argv[1];
  const std::string expectedBody =
      R"([{"id":1,"name":"gear"},{"id":2,"name":"spring"}])";
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 4;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      for (int call = 0; call < kCallsEach; ++call) {
        try {
          const std::pair<int, std::string> reply =
              Varnholt::doHttpRequestResponse("GET", url, {});
          if (reply.first == 200 && reply.second == expectedBody) ++answered;
        } catch (const std::exception& failure) {
          std::fprintf(stderr, "a call failed: %s\n", failure.what());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (answered != kThreads * kCallsEach) {
    std::fprintf(stderr, "%d of %d calls answered as expected\n",
                 answered.load(), kThreads * kCallsEach);
    return 1;
  }
  std::printf("%d threads made %d calls each, all answered 200\n", kThreads,
              kCallsEach);
  return 0;
}

// A program that calls the library from many threads at once under a low
// descriptor limit, for the descriptor-limit tests:
//
//   descriptor-burst LIMIT THREADS URL
//
// It lowers its soft RLIMIT_NOFILE to LIMIT, calls URL from THREADS
// threads started together, and when they have all ended writes
//
//   held COUNT             the descriptors open now beyond those open
//                          before the first call: the library's
//   returned COUNT         the calls that returned 200
//   failed: TEXT           one line for each distinct failure text
//   next: OUTCOME          one line for each of two calls made afterwards,
//                          "returned 200" or "failed: TEXT"
//
// Only the library opens descriptors meanwhile.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <Varnholt.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void Print(const std::string& line) {
  const std::string text = line + "\n";
  const ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
  static_cast<void>(ignored);
}

// Counted without opening one, as there may be none left.
long OpenDescriptors(rlim_t limit) {
  long count = 0;
  for (rlim_t descriptor = 0; descriptor < limit; ++descriptor) {
    if (fcntl(static_cast<int>(descriptor), F_GETFD) != -1) ++count;
  }
  return count;
}

// "returned 200", or what went wrong.
std::string Outcome(const char* url) {
  try {
    const std::pair<int, std::string> reply =
        Varnholt::doHttpRequestResponse("GET", url, {});
    return "returned " + std::to_string(reply.first);
  } catch (const std::exception& failure) {
    return std::string("failed: ") + failure.what();
  } catch (...) {
    return "failed: something that is not a std::exception";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    Print("usage: descriptor-burst LIMIT THREADS URL");
    return 2;
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::strtoul(argv[1], nullptr, 10);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    Print("setrlimit failed");
    return 2;
  }
  const int threadCount = std::atoi(argv[2]);
  const char* url = argv[3];
  const long before = OpenDescriptors(limit.rlim_cur);

  std::mutex mutex;
  int returned = 0;
  std::set<std::string> failures;
  {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) {
      threads.emplace_back([&] {
        const std::string outcome = Outcome(url);
        const std::lock_guard<std::mutex> lock(mutex);
        if (outcome == "returned 200") {
          ++returned;
        } else {
          failures.insert(outcome);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

  Print("held " + std::to_string(OpenDescriptors(limit.rlim_cur) - before));
  Print("returned " + std::to_string(returned));
  for (const std::string& failure : failures) Print(failure);
  for (int i = 0; i < 2; ++i) Print("next: " + Outcome(url));
  return 0;
}

// The memory benchmark: whether resident memory grows over many calls on
// one thread (it should not: every call starts from a fresh client, and the
// thread's one libcurl handle keeps a bounded set of connections), and the
// peak resident memory of many threads calling at once.
//
//   memory_bench [--threads=N] [--calls-per-thread=N] [--growth-calls=N]

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ClientEnvironment.h"
#include "LoopbackNginx.h"
#include "ResidentMemory.h"
#include "Varnholt.h"

namespace varnholt_bench {
namespace {

const int _callsBeforeFirstReading = 1000;
const double _growthTargetMib = 2;

struct Options {
  int threads = 64;
  int callsPerThread = 200;
  int growthCalls = 100000;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const int value =
        equals == std::string::npos ? 0 : std::atoi(argv[index] + equals + 1);
    if (name == "--threads") {
      options.threads = value;
    } else if (name == "--calls-per-thread") {
      options.callsPerThread = value;
    } else if (name == "--growth-calls") {
      options.growthCalls = value;
    } else {
      throw std::runtime_error(
          "usage: memory_bench [--threads=N] [--calls-per-thread=N] "
          "[--growth-calls=N]");
    }
  }
  if (options.threads < 1 || options.callsPerThread < 1 ||
      options.growthCalls <= _callsBeforeFirstReading) {
    throw std::runtime_error(
        "--threads and --calls-per-thread must be positive, "
        "--growth-calls above 1000");
  }
  return options;
}

void Call(const std::string& url) {
  static const std::map<std::string, std::string> noHeaders;
  const std::pair<int, std::string> reply =
      Varnholt::doHttpRequestResponse("GET", url, noHeaders);
  if (reply.first != 200 || reply.second != LoopbackNginx::SmallJson()) {
    throw std::runtime_error("GET " + url + " answered " +
                             std::to_string(reply.first) + " with " +
                             std::to_string(reply.second.size()) + " bytes");
  }
}

void MeasureGrowth(const LoopbackNginx& nginx, const Options& options) {
  const std::string url = nginx.httpUrl("/json");
  for (int call = 0; call < _callsBeforeFirstReading; ++call) Call(url);
  const ResidentMemory early = ReadResidentMemory();
  const auto start = std::chrono::steady_clock::now();
  for (int call = _callsBeforeFirstReading; call < options.growthCalls;
       ++call) {
    Call(url);
  }
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  const ResidentMemory late = ReadResidentMemory();
  const double growth = late.vmRss - early.vmRss;
  std::printf(
      "Resident memory on one thread, GET %s (keep-alive):\n"
      "  VmRSS after %7d calls: %8.2f MiB\n"
      "  VmRSS after %7d calls: %8.2f MiB   (%.0f calls/s in between)\n"
      "  growth: %.2f MiB   target <= %.0f MiB: %s\n\n",
      url.c_str(), _callsBeforeFirstReading, early.vmRss, options.growthCalls,
      late.vmRss,
      (options.growthCalls - _callsBeforeFirstReading) / elapsed.count(),
      growth, _growthTargetMib, growth <= _growthTargetMib ? "met" : "MISSED");
}

// Every thread makes its calls at the same time: they wait for the last to
// be ready, and alternate between HTTP and HTTPS, so that each holds a
// connection of either kind.
void MeasurePeak(const LoopbackNginx& nginx, const Options& options) {
  const std::string urls[2] = {nginx.httpUrl("/json"), nginx.httpsUrl("/json")};
  const ResidentMemory before = ReadResidentMemory();
  std::mutex mutex;
  std::condition_variable allReady;
  int ready = 0;
  std::exception_ptr error;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(options.threads));
  for (int index = 0; index < options.threads; ++index) {
    threads.emplace_back([&, index] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (++ready == options.threads) allReady.notify_all();
        allReady.wait(lock, [&] { return ready == options.threads; });
      }
      try {
        for (int call = 0; call < options.callsPerThread; ++call) {
          Call(urls[(index + call) % 2]);
        }
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
  const ResidentMemory after = ReadResidentMemory();
  std::printf(
      "Peak resident memory, %d threads x %d calls, HTTP and HTTPS "
      "alternating:\n"
      "  VmRSS before:              %8.2f MiB\n"
      "  VmHWM (peak):              %8.2f MiB   (+%.2f MiB over before)\n"
      "  ru_maxrss (peak):          %8.2f MiB\n"
      "  VmRSS after threads ended: %8.2f MiB\n",
      options.threads, options.callsPerThread, before.vmRss, after.vmHwm,
      after.vmHwm - before.vmRss, after.maxRss, after.vmRss);
}

int Run(const Options& options) {
  const LoopbackNginx nginx;
  PrepareClientEnvironment(nginx.trustBundle());
  MeasureGrowth(nginx, options);
  MeasurePeak(nginx, options);
  return 0;
}

}  // namespace
}  // namespace varnholt_bench

int main(int argc, char** argv) {
  try {
    return varnholt_bench::Run(varnholt_bench::ParseOptions(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "memory_bench: %s\n", failure.what());
    return 1;
  }
}

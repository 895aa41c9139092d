// Instructions and system calls per call: the library beside raw libcurl
// with one reused easy handle, bare and sending the library's headers, and
// beside cpp-httplib, Poco and Boost.Beast, on one thread against nginx on
// loopback, GET and POST of the small JSON over HTTP and HTTPS; and the
// library with a new std::thread per call. The HTTP GET also once with a
// header of the caller's, beside raw libcurl only. Instructions and system
// calls are the steady measures on a shared machine, where calls per second
// swing from run to run.
//
// Each measurement warms its contender up with a few calls, then makes
// --calls calls inside a window that callgrind counts alone: its client
// requests turn collection on and off around the window and dump the count
// under the window's name. Outside valgrind, where the kernel lets it count
// them (SyscallCounter), the program prints the system calls that the
// calling thread made in each window, as "syscalls<TAB>NAME<TAB>COUNT"
// lines. Around the window the thread also makes a failing
// write(-1, "varnholt-window begin NAME") and "... end NAME", by which the
// window's system calls can be told in strace's output instead.
// bench/instructions/run runs this program under callgrind, then on its
// own (or under strace), and prints the tables; outside valgrind the
// client requests do nothing.
//
//   instruction_bench [--calls=N]

#include <curl/curl.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ClientEnvironment.h"
#include "Contenders.h"
#include "ExchangeCase.h"
#include "LoopbackNginx.h"
#include "SyscallCounter.h"

namespace varnholt_bench {
namespace {

const int _warmUpCalls = 20;

ExchangeCase SmallJsonCase(const LoopbackNginx& nginx, const char* method,
                           bool https) {
  ExchangeCase exchange;
  exchange.method = method;
  exchange.url = https ? nginx.httpsUrl("/json") : nginx.httpUrl("/json");
  exchange.body = exchange.method == "POST" ? LoopbackNginx::SmallJson() : "";
  exchange.expectedBodySize = LoopbackNginx::SmallJson().size();
  exchange.threads = 1;
  exchange.https = https;
  exchange.wrkConnections = 0;
  exchange.caBundle = nginx.trustBundle();
  exchange.label = exchange.method + (https ? " https" : " http");
  return exchange;
}

// A system call that does nothing but show in strace's output.
void MarkWindow(const std::string& mark) {
  const std::string text = "varnholt-window " + mark;
  if (write(-1, text.data(), text.size()) >= 0) {
    throw std::logic_error("a write to no file succeeded");
  }
}

// Counts `calls` calls of caller as the window `name`; with a counter, also
// its system calls, which it prints.
template <typename Call>
void CountWindow(const std::string& name, int calls, Call call,
                 const SyscallCounter* counter) {
  MarkWindow("begin " + name);
  const std::uint64_t before = counter != nullptr ? counter->count() : 0;
  CALLGRIND_TOGGLE_COLLECT;
  for (int index = 0; index < calls; ++index) call();
  CALLGRIND_TOGGLE_COLLECT;
  const std::uint64_t after = counter != nullptr ? counter->count() : 0;
  MarkWindow("end " + name);
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  if (counter != nullptr) {
    // The read of `after` is counted too.
    std::printf("syscalls\t%s\t%llu\n", name.c_str(),
                static_cast<unsigned long long>(after - before - 1));
  }
}

void Measure(const ExchangeCase& exchange, Contender contender, int calls,
             const SyscallCounter* counter) {
  const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
  for (int index = 0; index < _warmUpCalls; ++index) caller->call();
  CountWindow(
      exchange.label + " / " + ContenderName(contender), calls,
      [&] { caller->call(); }, counter);
}

// Each call on a thread of its own, which makes its caller, one call, and
// ends; only the call is counted.
void MeasureNewThreads(const ExchangeCase& exchange, int calls) {
  const std::string name = exchange.label + " / (1) new thread per call";
  for (int index = 0; index < _warmUpCalls + calls; ++index) {
    const bool counted = index >= _warmUpCalls;
    std::thread([&] {
      const std::unique_ptr<Caller> caller =
          MakeCaller(Contender::kVarnholt, exchange);
      if (counted) CALLGRIND_TOGGLE_COLLECT;
      caller->call();
      if (counted) CALLGRIND_TOGGLE_COLLECT;
    }).join();
  }
  CALLGRIND_DUMP_STATS_AT(name.c_str());
}

int ParseCalls(int argc, char** argv) {
  int calls = 200;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument.rfind("--calls=", 0) != 0) {
      throw std::runtime_error("usage: instruction_bench [--calls=N]");
    }
    calls = std::atoi(argument.c_str() + 8);
  }
  if (calls < 1) throw std::runtime_error("--calls must be positive");
  return calls;
}

int Run(int calls) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const LoopbackNginx nginx;
  PrepareClientEnvironment(nginx.trustBundle());
  std::printf("instruction_bench: %s, %d calls per window\n", curl_version(),
              calls);
  // Under valgrind the calls take far longer, so libcurl polls more often:
  // no system call counts there.
  const SyscallCounter counter;
  const SyscallCounter* const counting =
      !RUNNING_ON_VALGRIND && counter.available() ? &counter : nullptr;
  if (!RUNNING_ON_VALGRIND && !counter.available()) {
    std::printf("no system call counts: %s\n", counter.why().c_str());
  }
  std::fflush(stdout);
  // The small GET again with one header of the caller's, which every
  // raw libcurl contender sends too: the library's own cost on top of the
  // request a caller asks for.
  ExchangeCase withHeader = SmallJsonCase(nginx, "GET", false);
  withHeader.headers = {{"Accept", "application/json"}};
  withHeader.label = "GET http+Accept";
  for (const Contender contender :
       {Contender::kVarnholt, Contender::kReusedHandle,
        Contender::kSameRequest}) {
    Measure(withHeader, contender, calls, counting);
  }
  for (const char* method : {"GET", "POST"}) {
    for (const bool https : {false, true}) {
      const ExchangeCase exchange = SmallJsonCase(nginx, method, https);
      for (const Contender contender :
           {Contender::kVarnholt, Contender::kReusedHandle,
            Contender::kSameRequest, Contender::kCppHttplib, Contender::kPoco,
            Contender::kBeast}) {
        Measure(exchange, contender, calls, counting);
      }
      MeasureNewThreads(exchange, calls);
    }
  }
  return 0;
}

}  // namespace
}  // namespace varnholt_bench

int main(int argc, char** argv) {
  try {
    return varnholt_bench::Run(varnholt_bench::ParseCalls(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "instruction_bench: %s\n", failure.what());
    return 1;
  }
}

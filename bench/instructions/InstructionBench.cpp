// Instructions per call, as callgrind counts them: the library beside raw
// libcurl with one reused easy handle, bare and sending the library's
// headers, on one thread against nginx on loopback, GET and POST of the
// small JSON over HTTP and HTTPS; and the library with a new std::thread
// per call. Instructions are the steady measure on a shared machine, where
// calls per second swing from run to run.
//
// Each measurement warms its contender up with a few calls, then makes
// --calls calls inside a window that callgrind counts alone: its client
// requests turn collection on and off around the window and dump the count
// under the window's name. bench/instructions/run runs this program under
// callgrind and prints the table; outside valgrind the requests do nothing
// and the program only makes the calls.
//
//   instruction_bench [--calls=N]

#include <curl/curl.h>
#include <valgrind/callgrind.h>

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

// Counts `calls` calls of caller as the window `name`.
template <typename Call>
void CountWindow(const std::string& name, int calls, Call call) {
  CALLGRIND_TOGGLE_COLLECT;
  for (int index = 0; index < calls; ++index) call();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(name.c_str());
}

void Measure(const ExchangeCase& exchange, Contender contender, int calls) {
  const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
  for (int index = 0; index < _warmUpCalls; ++index) caller->call();
  CountWindow(exchange.label + " / " + ContenderName(contender), calls,
              [&] { caller->call(); });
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
  std::fflush(stdout);
  for (const char* method : {"GET", "POST"}) {
    for (const bool https : {false, true}) {
      const ExchangeCase exchange = SmallJsonCase(nginx, method, https);
      for (const Contender contender :
           {Contender::kVarnholt, Contender::kReusedHandle,
            Contender::kSameRequest}) {
        Measure(exchange, contender, calls);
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

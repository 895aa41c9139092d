// The exchange benchmark: calls/s of Varnholt against raw libcurl with one
// reused handle per thread and with a fresh handle per call, and wrk as the
// loopback limit, all against one nginx on 127.0.0.1. The contenders take
// turns (1 2 3 wrk 1 2 3 wrk ...) so that drift in the machine's speed
// touches them alike; the table shows medians over the repetitions.
//
//   exchange_bench [--seconds=S] [--repetitions=N] [--new-threads=N]
//                  [--wrk-seconds=N]

#include <curl/curl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ClientEnvironment.h"
#include "Contenders.h"
#include "ExchangeCase.h"
#include "LoopbackNginx.h"
#include "Median.h"
#include "ScratchDirectory.h"
#include "WorkerPool.h"
#include "Wrk.h"

namespace varnholt_bench {
namespace {

const int _mostThreads = 8;
const std::chrono::duration<double> _warmUp(0.1);
const std::vector<Contender> _contenders = {
    Contender::kVarnholt, Contender::kReusedHandle, Contender::kFreshHandle};

// The targets.
const double _keepAliveRatio = 0.90;
const double _freshHttpsRatio = 100;
const double _freshHttpRatio = 2.5;
const double _firstCallMs = 5;
const double _wrkRatio = 0.60;

struct Options {
  double seconds = 0.5;  // of each run of each contender
  int repetitions = 5;
  int newThreads = 20;
  int wrkSeconds = 1;  // wrk counts whole seconds
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const char* value =
        equals == std::string::npos ? "" : argv[index] + equals + 1;
    if (name == "--seconds") {
      options.seconds = std::atof(value);
    } else if (name == "--repetitions") {
      options.repetitions = std::atoi(value);
    } else if (name == "--new-threads") {
      options.newThreads = std::atoi(value);
    } else if (name == "--wrk-seconds") {
      options.wrkSeconds = std::atoi(value);
    } else {
      throw std::runtime_error(
          "usage: exchange_bench [--seconds=S] [--repetitions=N] "
          "[--new-threads=N] [--wrk-seconds=N]");
    }
  }
  if (options.seconds <= 0 || options.repetitions < 1 ||
      options.newThreads < 1 || options.wrkSeconds < 1) {
    throw std::runtime_error("every option must be positive");
  }
  return options;
}

std::vector<ExchangeCase> Cases(const LoopbackNginx& nginx) {
  std::vector<ExchangeCase> cases;
  for (int threads : {1, _mostThreads}) {
    for (bool https : {false, true}) {
      for (const char* method : {"GET", "POST"}) {
        const bool get = std::strcmp(method, "GET") == 0;
        ExchangeCase exchange;
        exchange.label = std::string(method) + (get ? "  " : " ") +
                         (https ? "https " : "http  ") +
                         std::to_string(threads) +
                         (threads == 1 ? " thread" : " threads");
        exchange.method = method;
        exchange.url = https ? nginx.httpsUrl("/json") : nginx.httpUrl("/json");
        exchange.body = get ? "" : LoopbackNginx::SmallJson();
        exchange.expectedBodySize = LoopbackNginx::SmallJson().size();
        exchange.threads = threads;
        exchange.https = https;
        exchange.wrkConnections = get && !https ? threads : 0;
        exchange.caBundle = nginx.trustBundle();
        cases.push_back(exchange);
      }
    }
  }
  for (bool https : {false, true}) {
    ExchangeCase large;
    large.label =
        std::string("GET  ") + (https ? "https" : "http ") + " 1 thread, 1 MiB";
    large.method = "GET";
    large.url = https ? nginx.httpsUrl("/large") : nginx.httpUrl("/large");
    large.expectedBodySize = LoopbackNginx::LargeBody().size();
    large.threads = 1;
    large.https = https;
    large.wrkConnections = 0;
    large.caBundle = nginx.trustBundle();
    cases.push_back(large);
  }
  return cases;
}

// Calls per second of one contender on a case, all its threads at once.
double Rate(WorkerPool& pool, Contender contender, const ExchangeCase& exchange,
            std::chrono::duration<double> duration) {
  const WorkerPool::Work work = [&](Clock::time_point deadline) {
    const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
    std::uint64_t calls = 0;
    do {
      caller->call();
      ++calls;
    } while (Clock::now() < deadline);
    return calls;
  };
  return pool.run(exchange.threads, duration, work).callsPerSecond();
}

struct CaseResult {
  std::map<Contender, std::vector<double>> rates;
  std::vector<double> wrkRates;

  double median(Contender contender) const {
    return Median(rates.at(contender));
  }
};

// The case of the first calls on new threads: a small GET over HTTPS.
const ExchangeCase& FirstCallCase(const std::vector<ExchangeCase>& cases) {
  for (const ExchangeCase& exchange : cases) {
    if (exchange.https && exchange.method == "GET" && exchange.threads == 1 &&
        exchange.expectedBodySize == LoopbackNginx::SmallJson().size()) {
      return exchange;
    }
  }
  throw std::logic_error("no small GET over https");
}

// The latency of the first call that a brand-new thread makes, in ms: the
// thread has no handle and no connection yet.
double FirstCallMilliseconds(Contender contender,
                             const ExchangeCase& exchange) {
  double milliseconds = 0;
  std::exception_ptr error;
  std::thread thread([&] {
    try {
      const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
      const Clock::time_point start = Clock::now();
      caller->call();
      milliseconds =
          std::chrono::duration<double, std::milli>(Clock::now() - start)
              .count();
    } catch (...) {
      error = std::current_exception();
    }
  });
  thread.join();
  if (error) std::rethrow_exception(error);
  return milliseconds;
}

std::string Ratio(double numerator, double denominator) {
  if (numerator <= 0 || denominator <= 0) return "-";
  char text[32];
  const double ratio = numerator / denominator;
  std::snprintf(text, sizeof text, ratio >= 100 ? "%.0f" : "%.2f", ratio);
  return text;
}

void PrintTable(const std::vector<ExchangeCase>& cases,
                const std::vector<CaseResult>& results,
                const Options& options) {
  std::printf(
      "\nCalls/s, median of %d runs of %.2f s each (wrk: %d s); ratios of the "
      "medians\n\n",
      options.repetitions, options.seconds, options.wrkSeconds);
  std::printf("%-27s %12s %12s %10s %10s %6s %7s %6s\n", "case", "(1) Varnholt",
              "(2) reused", "(3) fresh", "wrk", "1/2", "1/3", "1/wrk");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    const double reused = result.median(Contender::kReusedHandle);
    const double fresh = result.median(Contender::kFreshHandle);
    const double wrk = Median(result.wrkRates);
    std::printf("%-27s %12.0f %12.0f %10.1f %10s %6s %7s %6s\n",
                cases[index].label.c_str(), ours, reused, fresh,
                wrk > 0 ? std::to_string(static_cast<long>(wrk)).c_str() : "-",
                Ratio(ours, reused).c_str(), Ratio(ours, fresh).c_str(),
                Ratio(ours, wrk).c_str());
  }
}

struct TargetCheck {
  std::string what;
  double measured;
  double bound;
  bool atLeast;  // measured >= bound is met; otherwise measured <= bound
};

void PrintTargets(const std::vector<TargetCheck>& checks) {
  std::printf("\nTargets\n");
  int missed = 0;
  for (const TargetCheck& check : checks) {
    const bool met = check.atLeast ? check.measured >= check.bound
                                   : check.measured <= check.bound;
    missed += met ? 0 : 1;
    std::printf("  %-7s %-52s %9.2f  (%s %.2f)\n", met ? "met" : "MISSED",
                check.what.c_str(), check.measured,
                check.atLeast ? ">=" : "<=", check.bound);
  }
  std::printf("  %d of %zu targets met\n",
              static_cast<int>(checks.size()) - missed, checks.size());
}

int Run(const Options& options) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const LoopbackNginx nginx;
  PrepareClientEnvironment(nginx.trustBundle());
  const varnholt_test::ScratchDirectory scratch("bench");
  const bool withWrk = WrkIsInstalled();
  const std::vector<ExchangeCase> cases = Cases(nginx);
  WorkerPool pool(_mostThreads);

  cpu_set_t usable;
  CPU_ZERO(&usable);
  sched_getaffinity(0, sizeof usable, &usable);
  std::printf("exchange_bench: %d CPUs usable of %ld online, %s\n",
              CPU_COUNT(&usable), sysconf(_SC_NPROCESSORS_ONLN),
              curl_version());
  std::printf("nginx on %s and %s, trust store %s\n", nginx.httpUrl("").c_str(),
              nginx.httpsUrl("").c_str(), nginx.trustBundle().c_str());
  if (!withWrk) std::printf("wrk is not installed: its column is skipped\n");
  std::fflush(stdout);

  for (const ExchangeCase& exchange : cases) {
    for (Contender contender : _contenders) {
      Rate(pool, contender, exchange, _warmUp);
    }
  }

  std::vector<CaseResult> results(cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    CaseResult& result = results[index];
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
      for (Contender contender : _contenders) {
        result.rates[contender].push_back(
            Rate(pool, contender, exchange,
                 std::chrono::duration<double>(options.seconds)));
      }
      if (withWrk && exchange.wrkConnections > 0) {
        result.wrkRates.push_back(WrkRequestsPerSecond(
            exchange.url, exchange.wrkConnections, options.wrkSeconds,
            scratch.path() + "/wrk.log"));
      }
    }
    std::fprintf(stderr, "  measured %s\n", exchange.label.c_str());
  }

  // New threads after the warm-up of the others: the trust store is loaded,
  // but the thread has no connection of its own.
  const ExchangeCase& firstCallCase = FirstCallCase(cases);
  std::map<Contender, std::vector<double>> firstCalls;
  for (int thread = 0; thread < options.newThreads; ++thread) {
    for (Contender contender :
         {Contender::kVarnholt, Contender::kFreshHandle}) {
      firstCalls[contender].push_back(
          FirstCallMilliseconds(contender, firstCallCase));
    }
  }

  PrintTable(cases, results, options);
  const double firstOurs = Median(firstCalls[Contender::kVarnholt]);
  const double firstFresh = Median(firstCalls[Contender::kFreshHandle]);
  std::printf(
      "\nFirst call on a new thread (%s %s), median of %d threads:\n"
      "  (1) Varnholt %.2f ms   (3) fresh handle %.2f ms   3/1 %s\n",
      firstCallCase.method.c_str(), firstCallCase.url.c_str(),
      options.newThreads, firstOurs, firstFresh,
      Ratio(firstFresh, firstOurs).c_str());

  std::vector<TargetCheck> checks;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    if (exchange.expectedBodySize != LoopbackNginx::SmallJson().size())
      continue;
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    checks.push_back({exchange.label + ": 1/2 keep-alive",
                      ours / result.median(Contender::kReusedHandle),
                      _keepAliveRatio, true});
    checks.push_back({exchange.label + ": 1/3 fresh connections",
                      ours / result.median(Contender::kFreshHandle),
                      exchange.https ? _freshHttpsRatio : _freshHttpRatio,
                      true});
    if (exchange.threads == 1 && !result.wrkRates.empty()) {
      checks.push_back({exchange.label + ": 1/wrk -c1",
                        ours / Median(result.wrkRates), _wrkRatio, true});
    }
  }
  checks.push_back({"first call on a new thread, https: (1) in ms", firstOurs,
                    _firstCallMs, false});
  PrintTargets(checks);
  return 0;
}

}  // namespace
}  // namespace varnholt_bench

int main(int argc, char** argv) {
  try {
    return varnholt_bench::Run(varnholt_bench::ParseOptions(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "exchange_bench: %s\n", failure.what());
    return 1;
  }
}

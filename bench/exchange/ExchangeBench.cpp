// The exchange benchmark: calls/s of Varnholt against raw libcurl with one
// reused handle per thread (bare, and sending the library's headers), with
// a fresh handle per call and with a process-wide pool of handles, and wrk
// as the loopback limit, all against one nginx on loopback. The contenders
// take turns (1 2 same wrk 1 2 same wrk ..., then 3 3 ...) so that drift in
// the machine's speed touches them alike; the tables show medians over the
// repetitions. Five groups of cases:
//
//   keep-alive    long-lived threads, GET and POST, 1 and 8 threads
//   new-thread    a new std::thread per call, 1 and 8 at a time
//   many-threads  256 new threads x 20 calls to one HTTPS host, with the
//                 connections and TLS resumptions that nginx logged
//   hosts         one thread calling 1, 8 and 64 hosts round-robin, with
//                 the connections that nginx logged
//   peers         the library and raw libcurl beside cpp-httplib, Poco and
//                 Boost.Beast: long-lived threads and a new thread per
//                 call, with each one's CPU time per call and connections
//
//   exchange_bench [--seconds=S] [--repetitions=N] [--new-threads=N]
//                  [--wrk-seconds=N] [--cases=GROUP,...]

#include <curl/curl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClientEnvironment.h"
#include "ConnectionLog.h"
#include "Contenders.h"
#include "ExchangeCase.h"
#include "LoopbackNginx.h"
#include "Median.h"
#include "NewThreads.h"
#include "ScratchDirectory.h"
#include "WorkerPool.h"
#include "Wrk.h"

namespace varnholt_bench {
namespace {

const int _mostThreads = 8;
const std::chrono::duration<double> _warmUp(0.1);
const std::vector<Contender> _keepAliveContenders = {
    Contender::kVarnholt, Contender::kReusedHandle, Contender::kSameRequest,
    Contender::kFreshHandle};
// Where threads come and go or hosts are many.
const std::vector<Contender> _poolContenders = {
    Contender::kVarnholt, Contender::kRawPool, Contender::kPerThreadDesign};
const int _manyThreads = 256;
const int _callsPerManyThread = 20;
const std::vector<int> _hostCounts = {1, 8, 64};
// The library and raw libcurl's reused handle beside the C++ clients a user
// would pick instead.
const std::vector<Contender> _peerContenders = {
    Contender::kVarnholt, Contender::kReusedHandle, Contender::kCppHttplib,
    Contender::kPoco, Contender::kBeast};
const std::vector<Contender> _peers = {Contender::kCppHttplib, Contender::kPoco,
                                       Contender::kBeast};

// The targets.
const double _keepAliveRatio = 0.90;
const double _sameRequestRatio = 0.95;  // 1/same, keep-alive
const double _freshHttpsRatio = 100;
const double _freshHttpRatio = 2.5;
const double _firstCallMs = 5;
const double _wrkRatio = 0.60;
const double _poolRatio = 0.90;              // 1/4, a new thread per call
const double _perThreadHttpsRatio = 10;      // 1/2, a new thread per call
const double _resumedShare = 0.5;            // of the new connections
const double _hostsConnectionsRatio = 1.1;   // connections per host
const double _hostsRateRatio = 0.90;         // of the single-host calls/s
const double _newThreadHttpPeerRatio = 1.3;  // every peer, new thread per call
const double _newThreadHttpsPeerRatio = 8;

const std::set<std::string> _groups = {"keep-alive", "new-thread",
                                       "many-threads", "hosts", "peers"};

struct Options {
  double seconds = 0.5;  // of each run of each contender
  int repetitions = 5;
  int newThreads = 20;
  int wrkSeconds = 1;  // wrk counts whole seconds
  std::set<std::string> groups = _groups;
};

std::set<std::string> ParseGroups(const std::string& list) {
  std::set<std::string> groups;
  std::istringstream items(list);
  std::string group;
  while (std::getline(items, group, ',')) {
    if (_groups.count(group) == 0) {
      throw std::runtime_error("unknown case group " + group +
                               " (keep-alive, new-thread, many-threads, "
                               "hosts, peers)");
    }
    groups.insert(group);
  }
  return groups;
}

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
    } else if (name == "--cases") {
      options.groups = ParseGroups(value);
    } else {
      throw std::runtime_error(
          "usage: exchange_bench [--seconds=S] [--repetitions=N] "
          "[--new-threads=N] [--wrk-seconds=N] [--cases=GROUP,...]");
    }
  }
  if (options.seconds <= 0 || options.repetitions < 1 ||
      options.newThreads < 1 || options.wrkSeconds < 1 ||
      options.groups.empty()) {
    throw std::runtime_error("every option must be positive");
  }
  return options;
}

// A GET of the small JSON.
ExchangeCase SmallGet(const std::string& label, const std::string& url,
                      int threads, bool https, const LoopbackNginx& nginx) {
  ExchangeCase exchange;
  exchange.label = label;
  exchange.method = "GET";
  exchange.url = url;
  exchange.expectedBodySize = LoopbackNginx::SmallJson().size();
  exchange.threads = threads;
  exchange.https = https;
  exchange.wrkConnections = 0;
  exchange.caBundle = nginx.trustBundle();
  return exchange;
}

const char* Scheme(bool https) { return https ? "https " : "http  "; }

// GET and POST of the small JSON on 1 and _mostThreads long-lived threads,
// over HTTP and HTTPS, at the URL that urlOf(https) names; wrk measures
// the HTTP GETs where `withWrk`.
template <typename UrlOf>
void AddSmallJsonCases(const LoopbackNginx& nginx, const UrlOf& urlOf,
                       bool withWrk, std::vector<ExchangeCase>& cases) {
  for (int threads : {1, _mostThreads}) {
    for (bool https : {false, true}) {
      for (const char* method : {"GET", "POST"}) {
        const bool get = std::strcmp(method, "GET") == 0;
        ExchangeCase exchange =
            SmallGet(std::string(method) + (get ? "  " : " ") + Scheme(https) +
                         std::to_string(threads) +
                         (threads == 1 ? " thread" : " threads"),
                     urlOf(https), threads, https, nginx);
        exchange.method = method;
        exchange.body = get ? "" : LoopbackNginx::SmallJson();
        exchange.wrkConnections = withWrk && get && !https ? threads : 0;
        cases.push_back(exchange);
      }
    }
  }
}

std::vector<ExchangeCase> KeepAliveCases(const LoopbackNginx& nginx) {
  std::vector<ExchangeCase> cases;
  AddSmallJsonCases(
      nginx,
      [&nginx](bool https) {
        return https ? nginx.httpsUrl("/json") : nginx.httpUrl("/json");
      },
      true, cases);
  for (bool https : {false, true}) {
    ExchangeCase large = SmallGet(
        std::string("GET  ") + (https ? "https" : "http ") + " 1 thread, 1 MiB",
        https ? nginx.httpsUrl("/large") : nginx.httpUrl("/large"), 1, https,
        nginx);
    large.expectedBodySize = LoopbackNginx::LargeBody().size();
    cases.push_back(large);
  }
  return cases;
}

std::vector<ExchangeCase> NewThreadCases(const LoopbackNginx& nginx) {
  std::vector<ExchangeCase> cases;
  for (int threads : {1, _mostThreads}) {
    for (bool https : {false, true}) {
      ExchangeCase exchange =
          SmallGet(std::string("GET  ") + Scheme(https) +
                       std::to_string(threads) + " at a time",
                   https ? nginx.httpsUrl("/json") : nginx.httpUrl("/json"),
                   threads, https, nginx);
      exchange.newThreadPerCall = true;
      cases.push_back(exchange);
    }
  }
  return cases;
}

// On a logged listener, so that nginx counts its connections.
ExchangeCase ManyThreadsCase(const LoopbackNginx& nginx) {
  return SmallGet("GET  https " + std::to_string(_manyThreads) + " threads x " +
                      std::to_string(_callsPerManyThread),
                  nginx.loggedUrl(true, 1, "/json"), _manyThreads, true, nginx);
}

std::vector<ExchangeCase> HostsCases(const LoopbackNginx& nginx) {
  std::vector<ExchangeCase> cases;
  for (bool https : {false, true}) {
    for (int hosts : _hostCounts) {
      ExchangeCase exchange = SmallGet(
          std::string("GET  ") + Scheme(https) + std::to_string(hosts) +
              (hosts == 1 ? " host" : " hosts"),
          nginx.loggedUrl(https, 1, "/json"), 1, https, nginx);
      for (int host = 1; host <= hosts; ++host) {
        exchange.urls.push_back(nginx.loggedUrl(https, host, "/json"));
      }
      cases.push_back(exchange);
    }
  }
  return cases;
}

// On the logged listener at 127.0.0.1, so that nginx counts each
// contender's connections: GET and POST on 1 and 8 long-lived threads, and
// GET on a new thread per call, 1 and 8 at a time, HTTP and HTTPS.
std::vector<ExchangeCase> PeerCases(const LoopbackNginx& nginx) {
  std::vector<ExchangeCase> cases;
  AddSmallJsonCases(
      nginx,
      [&nginx](bool https) { return nginx.loggedUrl(https, 1, "/json"); },
      false, cases);
  for (int threads : {1, _mostThreads}) {
    for (bool https : {false, true}) {
      ExchangeCase exchange =
          SmallGet(std::string("GET  ") + Scheme(https) + "new thread, " +
                       std::to_string(threads) + " at a time",
                   nginx.loggedUrl(https, 1, "/json"), threads, https, nginx);
      exchange.newThreadPerCall = true;
      cases.push_back(exchange);
    }
  }
  return cases;
}

// One run of a contender on a case, all its threads at once.
WorkerPool::Outcome RunCase(WorkerPool& pool, Contender contender,
                            const ExchangeCase& exchange,
                            std::chrono::duration<double> duration) {
  const WorkerPool::Work work = [&](Clock::time_point deadline) {
    std::uint64_t calls = 0;
    if (exchange.newThreadPerCall) {
      do {
        RunOnNewThread([&] { MakeCaller(contender, exchange)->call(); });
        ++calls;
      } while (Clock::now() < deadline);
      return calls;
    }
    const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
    do {
      caller->call();
      ++calls;
    } while (Clock::now() < deadline);
    return calls;
  };
  return pool.run(exchange.threads, duration, work);
}

// The CPU time (user and system) that the whole process has used so far.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) +
           static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CaseResult {
  std::map<Contender, std::vector<double>> rates;
  // The process's CPU time per call during each run, in microseconds: only
  // the contender's calls run then.
  std::map<Contender, std::vector<double>> cpuPerCall;
  std::vector<double> wrkRates;
  // On the logged listeners: what nginx logged during the contender's runs,
  // the warm-up included.
  std::map<Contender, ConnectionCount> connections;

  double median(Contender contender) const {
    const auto found = rates.find(contender);
    return found == rates.end() ? 0 : Median(found->second);
  }

  double medianCpu(Contender contender) const {
    const auto found = cpuPerCall.find(contender);
    return found == cpuPerCall.end() ? 0 : Median(found->second);
  }
};

// Whether the contender opens a new connection for every call of a case
// whose threads live long.
bool OpensAConnectionPerCall(Contender contender) {
  return contender == Contender::kFreshHandle;
}

// Measures each case in turn: a warm-up run of every contender, then
// --repetitions turns of them all, and of wrk where the case has it and
// wrkLog is not empty; the contenders that open a connection per call
// warm up and take their turns after the others. With a log, what nginx
// logged during a run is the contender's.
std::vector<CaseResult> Measure(WorkerPool& pool,
                                const std::vector<ExchangeCase>& cases,
                                const std::vector<Contender>& contenders,
                                const Options& options, ConnectionLog* log,
                                const std::string& wrkLog) {
  std::vector<CaseResult> results(cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    CaseResult& result = results[index];
    const auto runOnce = [&](Contender contender,
                             std::chrono::duration<double> duration,
                             bool timed) {
      const double cpuBefore = ProcessCpuSeconds();
      const WorkerPool::Outcome outcome =
          RunCase(pool, contender, exchange, duration);
      const double cpu = ProcessCpuSeconds() - cpuBefore;
      if (log != nullptr) {
        result.connections[contender].add(log->read(outcome.calls));
      }
      if (timed) {
        result.rates[contender].push_back(outcome.callsPerSecond());
        result.cpuPerCall[contender].push_back(
            cpu * 1e6 / static_cast<double>(outcome.calls));
      }
    };
    // A contender that opens a connection per call leaves thousands of
    // them in TIME_WAIT behind each run, which made the kept-alive runs
    // after it up to a third slower: such contenders take their turns
    // after the others have had all of theirs.
    for (const bool connectionPerCall : {false, true}) {
      std::vector<Contender> group;
      for (Contender contender : contenders) {
        if (OpensAConnectionPerCall(contender) == connectionPerCall) {
          group.push_back(contender);
        }
      }
      if (group.empty()) continue;
      for (Contender contender : group) runOnce(contender, _warmUp, false);
      for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        for (Contender contender : group) {
          runOnce(contender, std::chrono::duration<double>(options.seconds),
                  true);
        }
        if (!connectionPerCall && !wrkLog.empty() &&
            exchange.wrkConnections > 0) {
          result.wrkRates.push_back(
              WrkRequestsPerSecond(exchange.url, exchange.wrkConnections,
                                   options.wrkSeconds, wrkLog));
        }
      }
    }
    std::fprintf(stderr, "  measured %s\n", exchange.label.c_str());
  }
  return results;
}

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
  RunOnNewThread([&] {
    const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
    const Clock::time_point start = Clock::now();
    caller->call();
    milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  });
  return milliseconds;
}

std::string Ratio(double numerator, double denominator) {
  if (numerator <= 0 || denominator <= 0) return "-";
  char text[32];
  const double ratio = numerator / denominator;
  std::snprintf(text, sizeof text, ratio >= 100 ? "%.0f" : "%.2f", ratio);
  return text;
}

void PrintKeepAliveTable(const std::vector<ExchangeCase>& cases,
                         const std::vector<CaseResult>& results,
                         const Options& options) {
  std::printf(
      "\nLong-lived threads. Calls/s, median of %d runs of %.2f s each (wrk: "
      "%d s); ratios of the medians\n\n",
      options.repetitions, options.seconds, options.wrkSeconds);
  std::printf("%-27s %12s %12s %12s %10s %10s %6s %6s %7s %6s\n", "case",
              "(1) Varnholt", "(2) reused", "same request", "(3) fresh", "wrk",
              "1/2", "1/same", "1/3", "1/wrk");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    const double reused = result.median(Contender::kReusedHandle);
    const double same = result.median(Contender::kSameRequest);
    const double fresh = result.median(Contender::kFreshHandle);
    const double wrk = Median(result.wrkRates);
    std::printf("%-27s %12.0f %12.0f %12.0f %10.1f %10s %6s %6s %7s %6s\n",
                cases[index].label.c_str(), ours, reused, same, fresh,
                wrk > 0 ? std::to_string(static_cast<long>(wrk)).c_str() : "-",
                Ratio(ours, reused).c_str(), Ratio(ours, same).c_str(),
                Ratio(ours, fresh).c_str(), Ratio(ours, wrk).c_str());
  }
  std::fflush(stdout);
}

void PrintNewThreadTable(const std::vector<ExchangeCase>& cases,
                         const std::vector<CaseResult>& results,
                         const Options& options) {
  std::printf(
      "\nA new std::thread per call, GET %s. Calls/s, median of %d runs of "
      "%.2f s each; ratios of the medians\n\n",
      cases.front().url.c_str(), options.repetitions, options.seconds);
  std::printf("%-22s %12s %12s %14s %6s %6s\n", "case", "(1) Varnholt",
              "(4) raw pool", "(5) per-thread", "1/4", "1/5");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    const double pooled = result.median(Contender::kRawPool);
    const double perThread = result.median(Contender::kPerThreadDesign);
    std::printf("%-22s %12.0f %12.0f %14.0f %6s %6s\n",
                cases[index].label.c_str(), ours, pooled, perThread,
                Ratio(ours, pooled).c_str(), Ratio(ours, perThread).c_str());
  }
  std::fflush(stdout);
}

// "connections / calls" and, over TLS, how many of the connections that
// nginx accepted meanwhile resumed a session.
std::string Connections(const ConnectionCount& count, bool https) {
  std::string text = std::to_string(count.used.size()) + " / " +
                     std::to_string(count.requests);
  if (https) text += ", " + std::to_string(count.resumed.size()) + " r";
  return text;
}

// The single-host case of the same scheme.
const CaseResult& SingleHost(const std::vector<ExchangeCase>& cases,
                             const std::vector<CaseResult>& results,
                             const ExchangeCase& exchange) {
  for (std::size_t index = 0; index < cases.size(); ++index) {
    if (cases[index].https == exchange.https && cases[index].urls.size() == 1) {
      return results[index];
    }
  }
  throw std::logic_error("no single-host case");
}

void PrintHostsTable(const std::vector<ExchangeCase>& cases,
                     const std::vector<CaseResult>& results,
                     const Options& options) {
  std::printf(
      "\nOne thread, N hosts round-robin (127.0.0.1 .. 127.0.0.N, one nginx), "
      "GET /json. Calls/s, median of %d runs of %.2f s each; ratios of the "
      "medians; against the same contender on 1 host\n\n",
      options.repetitions, options.seconds);
  std::printf("%-20s %12s %12s %14s %6s %9s %9s\n", "case", "(1) Varnholt",
              "(4) raw pool", "(5) per-thread", "1/4", "(1)/1host",
              "(4)/1host");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const CaseResult& single = SingleHost(cases, results, cases[index]);
    const double ours = result.median(Contender::kVarnholt);
    const double pooled = result.median(Contender::kRawPool);
    std::printf("%-20s %12.0f %12.0f %14.0f %6s %9s %9s\n",
                cases[index].label.c_str(), ours, pooled,
                result.median(Contender::kPerThreadDesign),
                Ratio(ours, pooled).c_str(),
                Ratio(ours, single.median(Contender::kVarnholt)).c_str(),
                Ratio(pooled, single.median(Contender::kRawPool)).c_str());
  }
  std::printf(
      "\nConnections that served the calls / calls, as nginx logged them "
      "over each case's warm-up and runs (r: of the connections accepted "
      "meanwhile, those that resumed a TLS session)\n\n");
  std::printf("%-20s %20s %20s %20s\n", "case", "(1) Varnholt", "(4) raw pool",
              "(5) per-thread");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const bool https = cases[index].https;
    std::printf(
        "%-20s %20s %20s %20s\n", cases[index].label.c_str(),
        Connections(result.connections.at(Contender::kVarnholt), https).c_str(),
        Connections(result.connections.at(Contender::kRawPool), https).c_str(),
        Connections(result.connections.at(Contender::kPerThreadDesign), https)
            .c_str());
  }
  std::fflush(stdout);
}

// One round of the many-threads case for one contender.
struct ManyThreadsRound {
  double callsPerSecond;
  ConnectionCount connections;

  double resumedShare() const {
    return connections.accepted.empty()
               ? 1
               : static_cast<double>(connections.resumed.size()) /
                     static_cast<double>(connections.accepted.size());
  }
};

// --repetitions rounds, the contenders taking turns: each round starts all
// the threads at once, and each thread makes its calls one after another.
std::map<Contender, std::vector<ManyThreadsRound>> MeasureManyThreads(
    const ExchangeCase& exchange, const Options& options, ConnectionLog& log) {
  const std::uint64_t calls =
      static_cast<std::uint64_t>(exchange.threads) * _callsPerManyThread;
  std::map<Contender, std::vector<ManyThreadsRound>> rounds;
  for (int repetition = 0; repetition < options.repetitions; ++repetition) {
    for (Contender contender : _poolContenders) {
      const double seconds = RunThreadsAtOnce(exchange.threads, [&](int) {
        const std::unique_ptr<Caller> caller = MakeCaller(contender, exchange);
        for (int call = 0; call < _callsPerManyThread; ++call) caller->call();
      });
      rounds[contender].push_back(
          {static_cast<double>(calls) / seconds, log.read(calls)});
    }
  }
  std::fprintf(stderr, "  measured %s\n", exchange.label.c_str());
  return rounds;
}

void PrintManyThreads(
    const ExchangeCase& exchange,
    const std::map<Contender, std::vector<ManyThreadsRound>>& rounds,
    const Options& options) {
  std::printf(
      "\n%d new threads at once, %d calls each, GET %s. Calls/s (median of %d "
      "rounds); connections nginx accepted and of them TLS sessions resumed, "
      "in the first round and the median of the later ones\n\n",
      exchange.threads, _callsPerManyThread, exchange.url.c_str(),
      options.repetitions);
  std::printf("%-18s %9s %16s %16s %16s %16s\n", "contender", "calls/s",
              "1st: accepted", "1st: resumed", "later: accepted",
              "later: resumed");
  for (Contender contender : _poolContenders) {
    const std::vector<ManyThreadsRound>& mine = rounds.at(contender);
    std::vector<double> rates;
    std::vector<double> laterAccepted;
    std::vector<double> laterResumed;
    for (std::size_t round = 0; round < mine.size(); ++round) {
      rates.push_back(mine[round].callsPerSecond);
      if (round == 0) continue;
      laterAccepted.push_back(
          static_cast<double>(mine[round].connections.accepted.size()));
      laterResumed.push_back(
          static_cast<double>(mine[round].connections.resumed.size()));
    }
    const char* name = ContenderName(contender);
    const auto later = [](const std::vector<double>& values) {
      return values.empty() ? std::string("-")
                            : std::to_string(std::lround(Median(values)));
    };
    std::printf("%-18s %9.0f %16zu %16zu %16s %16s\n", name, Median(rates),
                mine.front().connections.accepted.size(),
                mine.front().connections.resumed.size(),
                later(laterAccepted).c_str(), later(laterResumed).c_str());
  }
  std::fflush(stdout);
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
    std::printf("  %-7s %-58s %9.2f  (%s %.2f)\n", met ? "met" : "MISSED",
                check.what.c_str(), check.measured,
                check.atLeast ? ">=" : "<=", check.bound);
  }
  std::printf("  %d of %zu targets met\n",
              static_cast<int>(checks.size()) - missed, checks.size());
}

void RunKeepAlive(WorkerPool& pool, const LoopbackNginx& nginx,
                  const Options& options, const std::string& wrkLog,
                  std::vector<TargetCheck>& checks) {
  const std::vector<ExchangeCase> cases = KeepAliveCases(nginx);
  const std::vector<CaseResult> results =
      Measure(pool, cases, _keepAliveContenders, options, nullptr, wrkLog);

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

  PrintKeepAliveTable(cases, results, options);
  const double firstOurs = Median(firstCalls[Contender::kVarnholt]);
  const double firstFresh = Median(firstCalls[Contender::kFreshHandle]);
  std::printf(
      "\nFirst call on a new thread (%s %s), median of %d threads:\n"
      "  (1) Varnholt %.2f ms   (3) fresh handle %.2f ms   3/1 %s\n",
      firstCallCase.method.c_str(), firstCallCase.url.c_str(),
      options.newThreads, firstOurs, firstFresh,
      Ratio(firstFresh, firstOurs).c_str());
  std::fflush(stdout);

  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    if (exchange.expectedBodySize != LoopbackNginx::SmallJson().size())
      continue;
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    checks.push_back({exchange.label + ": 1/2 keep-alive",
                      ours / result.median(Contender::kReusedHandle),
                      _keepAliveRatio, true});
    checks.push_back({exchange.label + ": 1/same keep-alive",
                      ours / result.median(Contender::kSameRequest),
                      _sameRequestRatio, true});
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
}

void RunNewThread(WorkerPool& pool, const LoopbackNginx& nginx,
                  const Options& options, std::vector<TargetCheck>& checks) {
  const std::vector<ExchangeCase> cases = NewThreadCases(nginx);
  const std::vector<CaseResult> results =
      Measure(pool, cases, _poolContenders, options, nullptr, "");
  PrintNewThreadTable(cases, results, options);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    checks.push_back({"new thread per call, " + exchange.label + ": 1/4",
                      ours / result.median(Contender::kRawPool), _poolRatio,
                      true});
    if (exchange.https) {
      checks.push_back({"new thread per call, " + exchange.label + ": 1/5",
                        ours / result.median(Contender::kPerThreadDesign),
                        _perThreadHttpsRatio, true});
    }
  }
}

void RunManyThreads(const LoopbackNginx& nginx, const Options& options,
                    ConnectionLog& log, std::vector<TargetCheck>& checks) {
  const ExchangeCase exchange = ManyThreadsCase(nginx);
  const std::map<Contender, std::vector<ManyThreadsRound>> rounds =
      MeasureManyThreads(exchange, options, log);
  PrintManyThreads(exchange, rounds, options);
  // The worst round of the library.
  double mostAccepted = 0;
  double leastResumed = 1;
  for (const ManyThreadsRound& round : rounds.at(Contender::kVarnholt)) {
    mostAccepted = std::max(
        mostAccepted, static_cast<double>(round.connections.accepted.size()));
    leastResumed = std::min(leastResumed, round.resumedShare());
  }
  const std::string label = std::to_string(_manyThreads) + " threads x " +
                            std::to_string(_callsPerManyThread) +
                            ", worst round: (1) ";
  checks.push_back({label + "connections accepted", mostAccepted,
                    static_cast<double>(_manyThreads), false});
  checks.push_back(
      {label + "share of them resumed", leastResumed, _resumedShare, true});
}

void RunHosts(WorkerPool& pool, const LoopbackNginx& nginx,
              const Options& options, ConnectionLog& log,
              std::vector<TargetCheck>& checks) {
  const std::vector<ExchangeCase> cases = HostsCases(nginx);
  const std::vector<CaseResult> results =
      Measure(pool, cases, _poolContenders, options, &log, "");
  PrintHostsTable(cases, results, options);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    if (exchange.urls.size() == 1) continue;
    const CaseResult& result = results[index];
    const double hosts = static_cast<double>(exchange.urls.size());
    checks.push_back(
        {exchange.label + ": (1) connections per host",
         static_cast<double>(
             result.connections.at(Contender::kVarnholt).used.size()) /
             hosts,
         _hostsConnectionsRatio, false});
    checks.push_back(
        {exchange.label + ": (1) calls/s against 1 host",
         result.median(Contender::kVarnholt) /
             SingleHost(cases, results, exchange).median(Contender::kVarnholt),
         _hostsRateRatio, true});
  }
}

// Each contender's first call over HTTPS (to the logged listener at
// 127.0.0.1, whose certificate names 127.0.0.1 .. 127.0.0.64 only) must
// succeed, and the same call naming the host "localhost" must fail: each
// verifies the certificate against the trust bundle and checks the name.
// Prints each one's refusal; consumes the log lines of the calls made.
void CheckPeersVerify(const LoopbackNginx& nginx, ConnectionLog& log) {
  const ExchangeCase right =
      SmallGet("", nginx.loggedUrl(true, 1, "/json"), 1, true, nginx);
  ExchangeCase wrong = right;
  wrong.url = "https://localhost" + right.url.substr(right.url.rfind(':'));
  std::printf(
      "\nTLS: each contender verified %s and refused the same server as "
      "%s:\n",
      right.url.c_str(), wrong.url.c_str());
  for (Contender contender : _peerContenders) {
    RunOnNewThread([&] {
      MakeCaller(contender, right)->call();
      try {
        MakeCaller(contender, wrong)->call();
      } catch (const std::exception& refusal) {
        std::printf("  %-18s %s\n", ContenderName(contender), refusal.what());
        return;
      }
      throw std::runtime_error(std::string(ContenderName(contender)) +
                               " accepted a certificate for another name");
    });
  }
  log.read(_peerContenders.size());
  std::fflush(stdout);
}

// The columns of each contender of _peerContenders, from the second on.
void PrintPeerColumns(const char* format,
                      const std::function<std::string(Contender)>& cell) {
  for (Contender contender : _peerContenders) {
    std::printf(format, cell(contender).c_str());
  }
}

std::string Figure(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintPeersTables(const std::vector<ExchangeCase>& cases,
                      const std::vector<CaseResult>& results,
                      const Options& options) {
  const auto name = [](Contender contender) {
    return std::string(ContenderName(contender));
  };
  std::printf(
      "\nPeers, GET/POST %s. Calls/s, median of %d runs of %.2f s each; "
      "ratios of the medians (1/peer: the library's calls/s over the "
      "peer's)\n\n",
      cases.front().url.c_str(), options.repetitions, options.seconds);
  std::printf("%-34s", "case");
  PrintPeerColumns(" %12s", name);
  std::printf(" %7s %7s %7s %7s\n", "1/2", "1/httpl", "1/Poco", "1/Beast");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    const double ours = result.median(Contender::kVarnholt);
    std::printf("%-34s", cases[index].label.c_str());
    PrintPeerColumns(" %12s", [&](Contender contender) {
      return Figure("%.0f", result.median(contender));
    });
    for (Contender contender : _peerContenders) {
      if (contender == Contender::kVarnholt) continue;
      std::printf(" %7s", Ratio(ours, result.median(contender)).c_str());
    }
    std::printf("\n");
  }
  std::printf(
      "\nCPU time (user + system) of the whole process per call, "
      "microseconds, median of the runs\n\n");
  std::printf("%-34s", "case");
  PrintPeerColumns(" %12s", name);
  std::printf("\n");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    std::printf("%-34s", cases[index].label.c_str());
    PrintPeerColumns(" %12s", [&](Contender contender) {
      return Figure("%.1f", result.medianCpu(contender));
    });
    std::printf("\n");
  }
  std::printf(
      "\nConnections that served the calls / calls, as nginx logged them "
      "over each case's warm-up and runs (a thread's client keeps its "
      "connection from one case to the next; r: of the connections accepted "
      "meanwhile, those that resumed a TLS session)\n\n");
  std::printf("%-34s", "case");
  PrintPeerColumns(" %19s", name);
  std::printf("\n");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const CaseResult& result = results[index];
    std::printf("%-34s", cases[index].label.c_str());
    PrintPeerColumns(" %19s", [&](Contender contender) {
      return Connections(result.connections.at(contender), cases[index].https);
    });
    std::printf("\n");
  }
  std::fflush(stdout);
}

void RunPeers(WorkerPool& pool, const LoopbackNginx& nginx,
              const Options& options, ConnectionLog& log,
              std::vector<TargetCheck>& checks) {
  CheckPeersVerify(nginx, log);
  const std::vector<ExchangeCase> cases = PeerCases(nginx);
  const std::vector<CaseResult> results =
      Measure(pool, cases, _peerContenders, options, &log, "");
  PrintPeersTables(cases, results, options);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ExchangeCase& exchange = cases[index];
    if (!exchange.newThreadPerCall) continue;
    const CaseResult& result = results[index];
    for (Contender peer : _peers) {
      checks.push_back(
          {exchange.label + ": 1/" + ContenderName(peer),
           result.median(Contender::kVarnholt) / result.median(peer),
           exchange.https ? _newThreadHttpsPeerRatio : _newThreadHttpPeerRatio,
           true});
    }
  }
}

int Run(const Options& options) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const LoopbackNginx nginx;
  PrepareClientEnvironment(nginx.trustBundle());
  const varnholt_test::ScratchDirectory scratch("bench");
  const bool withWrk = WrkIsInstalled();
  WorkerPool pool(_mostThreads);
  ConnectionLog log(nginx.connectionLog());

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

  std::vector<TargetCheck> checks;
  if (options.groups.count("keep-alive") != 0) {
    RunKeepAlive(pool, nginx, options, withWrk ? scratch.file("wrk.log") : "",
                 checks);
  }
  if (options.groups.count("new-thread") != 0) {
    RunNewThread(pool, nginx, options, checks);
  }
  // Before the hosts cases, so that its first round finds no connection to
  // its host and no TLS session for it.
  if (options.groups.count("many-threads") != 0) {
    RunManyThreads(nginx, options, log, checks);
  }
  if (options.groups.count("hosts") != 0) {
    RunHosts(pool, nginx, options, log, checks);
  }
  // Last: its calls to the logged listener at 127.0.0.1 would leave the
  // many-threads case connections and TLS sessions there.
  if (options.groups.count("peers") != 0) {
    RunPeers(pool, nginx, options, log, checks);
  }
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

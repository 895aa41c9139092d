// The memory benchmark: the peak resident memory of one large download and
// of one large upload;
// whether resident memory grows over many calls, on one thread and with a
// new thread per call (it should not: every call starts from a fresh
// client, and the connection pool is bounded); and the peak resident
// memory of many threads calling at once.
//
//   memory_bench [--threads=N] [--calls-per-thread=N] [--growth-calls=N]
//                [--new-thread-growth-calls=N] [--download-mib=N]
//                [--upload-mib=N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "ClientEnvironment.h"
#include "FileContent.h"
#include "LoopbackNginx.h"
#include "NewThreads.h"
#include "ResidentMemory.h"
#include "UploadSink.h"
#include "Varnholt.h"

namespace varnholt_bench {
namespace {

const int _callsBeforeFirstReading = 1000;
const double _growthTargetMib = 2;
// A download's peak resident memory: at most this many times the body,
// plus the slack.
const double _downloadPeakPerBodyByte = 1.15;
const double _downloadPeakSlackMib = 16;

struct Options {
  int threads = 64;
  int callsPerThread = 200;
  int growthCalls = 100000;
  int newThreadGrowthCalls = 100000;
  int downloadMib = 100;
  int uploadMib = 100;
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
    } else if (name == "--new-thread-growth-calls") {
      options.newThreadGrowthCalls = value;
    } else if (name == "--download-mib") {
      options.downloadMib = value;
    } else if (name == "--upload-mib") {
      options.uploadMib = value;
    } else {
      throw std::runtime_error(
          "usage: memory_bench [--threads=N] [--calls-per-thread=N] "
          "[--growth-calls=N] [--new-thread-growth-calls=N] "
          "[--download-mib=N] [--upload-mib=N]");
    }
  }
  if (options.threads < 1 || options.callsPerThread < 1 ||
      options.downloadMib < 1 || options.uploadMib < 1 ||
      options.growthCalls <= _callsBeforeFirstReading ||
      options.newThreadGrowthCalls <= _callsBeforeFirstReading) {
    throw std::runtime_error(
        "--threads, --calls-per-thread, --download-mib and --upload-mib must "
        "be positive, "
        "--growth-calls and --new-thread-growth-calls above 1000");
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

// Serves a file of `mib` times LargeBody() (UTF-8 text) as /text/NAME,
// written a MiB at a time.
std::string ServeLargeText(const LoopbackNginx& nginx, int mib) {
  const std::string name = "download-" + std::to_string(mib) + "MiB.txt";
  const std::string path = nginx.textFile(name);
  varnholt_test::WriteFileBytes(path, "");
  std::ofstream file(path, std::ios::binary | std::ios::app);
  for (int part = 0; part < mib; ++part) {
    file.write(LoopbackNginx::LargeBody().data(),
               static_cast<std::streamsize>(LoopbackNginx::LargeBody().size()));
  }
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
  return nginx.httpUrl("/text/" + name);
}

// Starts the peak (VmHWM) afresh from the resident memory of now; false
// where the kernel does not let it.
bool ResetPeak() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  return static_cast<bool>(clearRefs.flush());
}

// Prints the peak of a call that moved `bodyMib` MiB against the target,
// which applies to the whole process's peak: at most
// _downloadPeakPerBodyByte times the body plus the slack.
void ReportPeak(const std::string& call, const ResidentMemory& before,
                double peak, int bodyMib, bool reset) {
  const double body = bodyMib;
  const double bound = _downloadPeakPerBodyByte * body + _downloadPeakSlackMib;
  std::printf(
      "Peak resident memory of %s:\n"
      "  VmRSS before:   %8.2f MiB\n"
      "  VmHWM (peak):   %8.2f MiB   (+%.2f MiB over before, %.2f x the "
      "body)%s\n"
      "  target: peak <= %.2f x body + %.0f MiB = %.2f MiB: %s\n\n",
      call.c_str(), before.vmRss, peak, peak - before.vmRss,
      (peak - before.vmRss) / body,
      reset ? "" : "   (the peak could not be reset: it may be earlier)",
      _downloadPeakPerBodyByte, _downloadPeakSlackMib, bound,
      peak <= bound ? "met" : "MISSED");
  std::fflush(stdout);
}

void MeasureDownload(const LoopbackNginx& nginx, const Options& options) {
  const std::string url = ServeLargeText(nginx, options.downloadMib);
  Call(nginx.httpUrl("/json"));  // libcurl and the library are set up
  const bool reset = ResetPeak();
  const ResidentMemory before = ReadResidentMemory();
  double peak = 0;
  {
    static const std::map<std::string, std::string> noHeaders;
    const std::pair<int, std::string> reply =
        Varnholt::doHttpRequestResponse("GET", url, noHeaders);
    const std::string& part = LoopbackNginx::LargeBody();
    const std::size_t size = part.size() * options.downloadMib;
    bool same = reply.first == 200 && reply.second.size() == size;
    for (std::size_t offset = 0; same && offset < size; offset += part.size()) {
      same = std::memcmp(reply.second.data() + offset, part.data(),
                         part.size()) == 0;
    }
    if (!same) {
      throw std::runtime_error(
          "GET " + url + " answered " + std::to_string(reply.first) + " with " +
          std::to_string(reply.second.size()) + " bytes, not the file");
    }
    peak = ReadResidentMemory().vmHwm;
  }
  ReportPeak("one download, GET " + url + " (" +
                 std::to_string(options.downloadMib) + " MiB of UTF-8 text)",
             before, peak, options.downloadMib, reset);
}

// A POST of `mib` times LargeBody(), valid UTF-8 under the benchmark's
// UTF-8 locale, to a sink that checks it and keeps none of it. The body is
// made before the peak is reset: the caller's own string counts once.
void MeasureUpload(const LoopbackNginx& nginx, const Options& options) {
  const std::string& part = LoopbackNginx::LargeBody();
  std::string body;
  body.reserve(part.size() * options.uploadMib);
  for (int index = 0; index < options.uploadMib; ++index) body += part;
  const UploadSink sink(part);
  const std::string url = sink.url("/upload");
  Call(nginx.httpUrl("/json"));  // libcurl and the library are set up
  const bool reset = ResetPeak();
  const ResidentMemory before = ReadResidentMemory();
  static const std::map<std::string, std::string> noHeaders;
  const std::pair<int, std::string> reply =
      Varnholt::doHttpRequestResponse("POST", url, noHeaders, body);
  const double peak = ReadResidentMemory().vmHwm;
  if (reply.first != 200 || reply.second != std::to_string(body.size())) {
    throw std::runtime_error("POST " + url + " answered " +
                             std::to_string(reply.first) + " " + reply.second +
                             ", not the " + std::to_string(body.size()) +
                             " bytes sent");
  }
  ReportPeak("one upload, POST " + url + " (" +
                 std::to_string(options.uploadMib) +
                 " MiB of UTF-8 text, the caller's string included)",
             before, peak, options.uploadMib, reset);
  std::fflush(stdout);
}

void MeasureGrowth(const LoopbackNginx& nginx, int calls,
                   bool newThreadPerCall) {
  const std::string url = nginx.httpUrl("/json");
  const std::function<void()> call =
      newThreadPerCall ? std::function<void()>(
                             [&url] { RunOnNewThread([&] { Call(url); }); })
                       : std::function<void()>([&url] { Call(url); });
  for (int index = 0; index < _callsBeforeFirstReading; ++index) call();
  const ResidentMemory early = ReadResidentMemory();
  const auto start = std::chrono::steady_clock::now();
  for (int index = _callsBeforeFirstReading; index < calls; ++index) call();
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  const ResidentMemory late = ReadResidentMemory();
  const double growth = late.vmRss - early.vmRss;
  std::printf(
      "Resident memory, GET %s (keep-alive), %s:\n"
      "  VmRSS after %7d calls: %8.2f MiB\n"
      "  VmRSS after %7d calls: %8.2f MiB   (%.0f calls/s in between)\n"
      "  growth: %.2f MiB   target <= %.0f MiB: %s\n\n",
      url.c_str(), newThreadPerCall ? "a new thread per call" : "one thread",
      _callsBeforeFirstReading, early.vmRss, calls, late.vmRss,
      (calls - _callsBeforeFirstReading) / elapsed.count(), growth,
      _growthTargetMib, growth <= _growthTargetMib ? "met" : "MISSED");
  std::fflush(stdout);
}

// Every thread makes its calls at the same time: they wait for the last to
// be ready, and alternate between HTTP and HTTPS, so that each holds a
// connection of either kind.
void MeasurePeak(const LoopbackNginx& nginx, const Options& options) {
  const std::string urls[2] = {nginx.httpUrl("/json"), nginx.httpsUrl("/json")};
  ResetPeak();
  const ResidentMemory before = ReadResidentMemory();
  RunThreadsAtOnce(options.threads, [&](int index) {
    for (int call = 0; call < options.callsPerThread; ++call) {
      Call(urls[(index + call) % 2]);
    }
  });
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
  // The download first, while little else is resident.
  MeasureDownload(nginx, options);
  MeasureUpload(nginx, options);
  MeasureGrowth(nginx, options.growthCalls, false);
  MeasureGrowth(nginx, options.newThreadGrowthCalls, true);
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

/*
 * Collects one throughput per benchmark name while the runs are reported, then divides the paired
 * figures at the end. ReportRuns fills the two maps and still passes every run on to the console
 * output; printRatios only reads them, so it has to be called after the benchmarks have run.
 */
#include "MemcpyRatioReporter.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace varnholt_bench {

MemcpyRatioReporter::MemcpyRatioReporter(std::vector<MemcpyPairing> pairings)
    : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular
                                                 : OO_Tabular),
      pairings_(std::move(pairings)) {}

void MemcpyRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const auto rate = run.counters.find("bytes_per_second");
    if (run.error_occurred || rate == run.counters.end()) continue;
    const bool median =
        run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Other aggregates, such as the mean or the standard deviation, must not replace a throughput.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    const std::string& name = run.run_name.function_name;
    // A median, once stored, is kept against later single runs; only another median overwrites it.
    // Until one arrives, the latest single run counts.
    if (fromMedian_[name] && !median) continue;
    bytesPerSecond_[name] = rate->second.value;
    fromMedian_[name] = median;
  }
  ConsoleReporter::ReportRuns(runs);
}

int MemcpyRatioReporter::printRatios() const {
  std::printf("\nThroughput as a share of memcpy of the same size\n");
  std::printf("  %-36s %12s %12s %7s  %s\n", "benchmark", "MiB/s",
              "memcpy MiB/s", "ratio", "target");
  int missed = 0;
  for (const MemcpyPairing& pairing : pairings_) {
    const auto ours = bytesPerSecond_.find(pairing.name);
    const auto limit = bytesPerSecond_.find(pairing.memcpyName);
    // A pair with either side unmeasured, for example through a benchmark filter, gets no row and
    // does not count as missed.
    if (ours == bytesPerSecond_.end() || limit == bytesPerSecond_.end())
      continue;
    const double ratio = ours->second / limit->second;
    std::string verdict = "-";
    if (pairing.target > 0) {
      // Reaching the target exactly is enough: 3000 MiB/s against 12000 gives 0.250, which meets
      // 0.25.
      const bool met = ratio >= pairing.target;
      missed += met ? 0 : 1;
      char text[32];
      std::snprintf(text, sizeof text, ">= %.2f %s", pairing.target,
                    met ? "met" : "MISSED");
      verdict = text;
    }
    std::printf("  %-36s %12.0f %12.0f %7.3f  %s\n", pairing.name.c_str(),
                ours->second / (1 << 20), limit->second / (1 << 20), ratio,
                verdict.c_str());
  }
  return missed;
}

}  // namespace varnholt_bench

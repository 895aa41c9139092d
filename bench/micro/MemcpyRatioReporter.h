#ifndef VARNHOLT_BENCH_MICRO_MEMCPYRATIOREPORTER_H_
#define VARNHOLT_BENCH_MICRO_MEMCPYRATIOREPORTER_H_

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace varnholt_bench {

// A benchmark measured against the memcpy of the same size, and the least
// share of memcpy's throughput it should reach (0: none set).
struct MemcpyPairing {
  std::string name;
  std::string memcpyName;
  double target;
};

// Google Benchmark's console output, and then a table of each paired
// benchmark's throughput as a share of memcpy's, taken from the medians
// where repetitions ran (from the single run otherwise).
class MemcpyRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours the console output only where it goes to a terminal.
  explicit MemcpyRatioReporter(std::vector<MemcpyPairing> pairings);

  void ReportRuns(const std::vector<Run>& runs) override;

  // Prints the table; returns how many targets were missed.
  int printRatios() const;

 private:
  std::vector<MemcpyPairing> pairings_;
  std::map<std::string, double> bytesPerSecond_;
  std::map<std::string, bool> fromMedian_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_MICRO_MEMCPYRATIOREPORTER_H_

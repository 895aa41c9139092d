/*
 * Takes one snapshot of this process's memory from two kernel sources, the text of
 * /proc/self/status and getrusage, and converts both from KiB to MiB.
 */
#include "ResidentMemory.h"

#include <sys/resource.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FileContent.h"

namespace varnholt_bench {
namespace {

constexpr double _kibPerMib = 1024;

// The value of a "Name:   1234 kB" line of /proc/self/status, in MiB.
double StatusField(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      // strtod skips the blanks after the colon and stops at " kB", so "VmRSS:   2048 kB" gives
      // 2048 / 1024 = 2 MiB.
      return std::strtod(line.c_str() + name.size() + 1, nullptr) / _kibPerMib;
    }
  }
  throw std::runtime_error("no " + name + " in /proc/self/status");
}

}  // namespace

ResidentMemory ReadResidentMemory() {
  const std::string status = varnholt_test::ReadFileBytes("/proc/self/status");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux counts ru_maxrss in KiB.
  return {StatusField(status, "VmRSS"), StatusField(status, "VmHWM"),
          static_cast<double>(usage.ru_maxrss) / _kibPerMib};
}

}  // namespace varnholt_bench

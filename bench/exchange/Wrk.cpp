/*
 * Looks for an executable wrk along PATH, and runs it as a child process whose output goes to a
 * log file, from which the request rate is then parsed.
 */
#include "Wrk.h"

#include <unistd.h>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "ChildProcess.h"
#include "FileContent.h"

namespace varnholt_bench {

bool WrkIsInstalled() {
  const char* path = std::getenv("PATH");
  // Without PATH the two usual directories are searched instead.
  std::istringstream directories(path == nullptr ? "/usr/bin:/bin" : path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (!directory.empty() && access((directory + "/wrk").c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

double WrkRequestsPerSecond(const std::string& url, int connections,
                            int seconds, const std::string& logPath) {
  const std::string count = std::to_string(connections);
  varnholt_test::RunToCompletion({"wrk", "-t" + count, "-c" + count,
                                  "-d" + std::to_string(seconds) + "s", url},
                                 logPath);
  const std::string output = varnholt_test::ReadFileBytes(logPath);
  // wrk prints these lines only when such failures occurred, so finding either text is enough to
  // reject the run's rate.
  if (output.find("Non-2xx") != std::string::npos ||
      output.find("Socket errors") != std::string::npos) {
    throw std::runtime_error("wrk saw failures:\n" + output);
  }
  const std::string label = "Requests/sec:";
  const std::size_t at = output.find(label);
  if (at == std::string::npos) {
    throw std::runtime_error("no requests/s in wrk's output:\n" + output);
  }
  // strtod skips the padding before the number and stops after it: "Requests/sec:   5120.50" gives
  // 5120.5.
  return std::strtod(output.c_str() + at + label.size(), nullptr);
}

}  // namespace varnholt_bench

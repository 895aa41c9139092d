#ifndef VARNHOLT_BENCH_SUPPORT_CHILDPROCESS_H_
#define VARNHOLT_BENCH_SUPPORT_CHILDPROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace varnholt_bench {

// A program the benchmark starts (searched in PATH when the name has no
// slash), its standard output and error going to a log file. Stopped with
// SIGTERM, by its pid, when the object goes away.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& command,
               const std::string& logPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the program has ended (it is then reaped).
  bool hasExited();

  // Sends SIGTERM unless the program has ended, and waits for it.
  void stop();

 private:
  pid_t pid_;
  bool running_ = true;
};

// Runs a program to its end. Throws std::runtime_error, quoting its log,
// when it fails.
void RunToCompletion(const std::vector<std::string>& command,
                     const std::string& logPath);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_CHILDPROCESS_H_

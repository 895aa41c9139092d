// Programs that the harness runs: to completion (the PKI script, localedef)
// or in the background until the harness stops them by their pid (nginx).

#ifndef VARNHOLT_TESTS_SUPPORT_CHILDPROCESS_H_
#define VARNHOLT_TESTS_SUPPORT_CHILDPROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace varnholt_test {

// Runs `command` (argv[0] is the program, looked up in PATH) with standard
// input from /dev/null and standard output and error into `logPath`, waits
// for it and throws std::runtime_error, quoting the log, unless it exits
// with status 0.
void RunToCompletion(const std::vector<std::string>& command,
                     const std::string& logPath);

// A program running in the background. The destructor stops it, and it
// receives SIGTERM as well when the test process ends in any other way.
class ChildProcess {
 public:
  // Starts `command` like RunToCompletion does, without waiting for it.
  ChildProcess(const std::vector<std::string>& command,
               const std::string& logPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The program's process id.
  pid_t pid() const noexcept { return pid_; }

  // Whether the program has ended on its own.
  bool hasExited() noexcept;

  // Sends SIGTERM and waits for the program to end; SIGKILL after five
  // seconds if it has not.
  void stop() noexcept;

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_CHILDPROCESS_H_

#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "FileContent.h"

namespace varnholt_test {
namespace {

std::string Describe(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

// Starts the program with fork and exec rather than posix_spawn, so that
// the child can ask to be sent SIGTERM when the test process ends: a test
// process that is killed (a CTest timeout, say) leaves no server behind.
// Between fork and exec the child only makes system calls.
pid_t Spawn(const std::vector<std::string>& command,
            const std::string& logPath) {
  std::vector<char*> arguments;
  arguments.reserve(command.size() + 1);
  for (const std::string& word : command) {
    arguments.push_back(const_cast<char*>(word.c_str()));
  }
  arguments.push_back(nullptr);
  const char* log = logPath.c_str();
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("cannot start " + Describe(command) + ": " +
                             std::strerror(errno));
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
      _exit(127);
    }
    int input = open("/dev/null", O_RDONLY);
    int output = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || dup2(input, STDIN_FILENO) < 0 ||
        dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0) {
      _exit(127);
    }
    // The program gets none of the harness's sockets and files (wrk, for
    // one, refuses descriptors beyond its own small table).
    close_range(STDERR_FILENO + 1, ~0U, 0);
    execvp(arguments[0], arguments.data());
    const char failure[] = "exec failed\n";
    ssize_t ignored = write(STDERR_FILENO, failure, sizeof failure - 1);
    static_cast<void>(ignored);
    _exit(127);
  }
  return pid;
}

// The wait status of the program, or -1 when it cannot be waited for.
int WaitFor(pid_t pid) noexcept {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return status;
}

}  // namespace

void RunToCompletion(const std::vector<std::string>& command,
                     const std::string& logPath) {
  int status = WaitFor(Spawn(command, logPath));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(Describe(command) + " failed (wait status " +
                             std::to_string(status) + "):\n" +
                             ReadFileBytes(logPath));
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::string& logPath)
    : pid_(Spawn(command, logPath)) {}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::hasExited() noexcept {
  if (reaped_) {
    return true;
  }
  int status = 0;
  pid_t result = waitpid(pid_, &status, WNOHANG);
  if (result == pid_ || (result < 0 && errno != EINTR)) {
    reaped_ = true;
  }
  return reaped_;
}

void ChildProcess::stop() noexcept {
  if (hasExited()) {
    return;
  }
  kill(pid_, SIGTERM);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!hasExited()) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      WaitFor(pid_);
      reaped_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace varnholt_test

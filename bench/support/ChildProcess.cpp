/*
 * Starts commands with posix_spawnp, sends their output to a log file and reaps them with waitpid.
 * A ChildProcess keeps its child until hasExited sees it end or stop terminates it, while
 * RunToCompletion blocks and turns failure into an exception that carries the log. running_
 * records whether the pid still has to be reaped.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "FileContent.h"

extern char** environ;

namespace varnholt_bench {
namespace {

std::string Describe(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

// The command must not be empty, since its first word is the program, looked up in PATH. The
// argument pointers borrow the strings of command, which outlives the call.
pid_t Spawn(const std::vector<std::string>& command,
            const std::string& logPath) {
  std::vector<char*> arguments;
  arguments.reserve(command.size() + 1);
  for (const std::string& word : command) {
    arguments.push_back(const_cast<char*>(word.c_str()));
  }
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added, so stderr is duplicated after stdout already points to
  // the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // None of our sockets: wrk, for one, sizes its event loop by the number of
  // connections it opens and fails on higher descriptor numbers.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, command.front().c_str(), &actions,
                                   nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself and does not report through errno.
  if (failure != 0) {
    throw std::runtime_error("cannot start " + Describe(command) + ": " +
                             std::strerror(failure));
  }
  return pid;
}

// Returns the wait status, or -1 when WNOHANG is given and the child still runs. A wait
// interrupted by a signal is repeated.
int WaitFor(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    const pid_t result = waitpid(pid, &status, options);
    if (result >= 0) return result == 0 ? -1 : status;
    if (errno != EINTR) {
      throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::string& logPath)
    : pid_(Spawn(command, logPath)) {}

ChildProcess::~ChildProcess() {
  try {
    stop();
  } catch (const std::exception&) {
    // Nothing more can be done for a child that cannot be reaped.
  }
}

bool ChildProcess::hasExited() {
  // Once the child is reaped, its pid may go to another process, so a cleared running_ keeps later
  // calls from waiting on it or signalling it.
  if (running_ && WaitFor(pid_, WNOHANG) != -1) running_ = false;
  return !running_;
}

void ChildProcess::stop() {
  if (!running_) return;
  kill(pid_, SIGTERM);
  // Blocks until the child has ended, however long it takes to act on SIGTERM.
  WaitFor(pid_, 0);
  running_ = false;
}

void RunToCompletion(const std::vector<std::string>& command,
                     const std::string& logPath) {
  const int status = WaitFor(Spawn(command, logPath), 0);
  // Death by a signal counts as failure too. The message shows the raw wait status, so exit code 1
  // appears as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(Describe(command) + " failed (wait status " +
                             std::to_string(status) + "):\n" +
                             ReadFile(logPath));
  }
}

}  // namespace varnholt_bench

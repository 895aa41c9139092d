#include "platform/TraceSink.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {
namespace {

// Writes all of `text` to `descriptor` as far as it can. A pipe whose
// reader has gone raises SIGPIPE, which would end a program that has not
// set it aside: the signal is blocked on this thread for the write, and the
// one the write raised taken back, so that such a trace is only lost.
void WriteAll(int descriptor, std::string_view text) noexcept {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  bool broken = false;
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    broken = written < 0 && errno == EPIPE;
    if (written <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (broken && !pendingBefore) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

std::optional<TraceSink::Setting> TraceSink::ReadSetting() {
  const char* value = std::getenv("VARNHOLT_TRACE");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

TraceSink::Handle TraceSink::StandardError() noexcept { return STDERR_FILENO; }

std::optional<TraceSink::Handle> TraceSink::OpenForAppending(
    const Setting& path, std::string& failure) {
  const int file = open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (file >= 0) return file;
  const int error = errno;
  failure = path + ": " + std::strerror(error);
  return std::nullopt;
}

TraceSink::~TraceSink() {
  if (owned_) close(handle_);
}

void TraceSink::write(std::string_view text) const noexcept {
  // Held for each write, so that the text of other threads comes between
  // lines and never within one.
  static NeverDestroyed<ForkSafeMutex> writing;
  const int error = errno;
  {
    const std::lock_guard<std::mutex> lock(*writing);
    WriteAll(handle_, text);
  }
  errno = error;
}

unsigned long TraceSink::ProcessId() noexcept {
  return static_cast<unsigned long>(getpid());
}

}  // namespace varnholt::platform

#include "platform/TraceSink.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace varnholt::platform {
namespace {

// Held for each write, so that the text of other threads comes between
// lines and never within one. A fork() child may start while another
// thread holds it: the fork handlers hold it across fork(), so the child
// finds it free.
pthread_mutex_t _writing = PTHREAD_MUTEX_INITIALIZER;

void HoldWriting() noexcept { pthread_mutex_lock(&_writing); }
void FreeWriting() noexcept { pthread_mutex_unlock(&_writing); }

// Registers the fork handlers when first asked, which is before the first
// write could hold the lock.
bool WatchForks() noexcept {
  pthread_atfork(&HoldWriting, &FreeWriting, &FreeWriting);
  return true;
}

}  // namespace

std::optional<TraceSink> TraceSink::Requested(std::string& unopened) {
  const char* value = std::getenv("VARNHOLT_TRACE");
  if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) {
    return std::nullopt;
  }
  if (std::strcmp(value, "1") == 0) return TraceSink(STDERR_FILENO, false);
  const int file =
      open(value, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (file < 0) {
    const int error = errno;
    unopened = std::string(value) + ": " + std::strerror(error);
    return TraceSink(STDERR_FILENO, false);
  }
  return TraceSink(file, true);
}

TraceSink::TraceSink(TraceSink&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_) {
  other.owned_ = false;
}

TraceSink::~TraceSink() {
  if (owned_) close(handle_);
}

void TraceSink::write(std::string_view text) const noexcept {
  static const bool watching = WatchForks();
  static_cast<void>(watching);
  HoldWriting();
  while (!text.empty()) {
    const ssize_t written = ::write(handle_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  FreeWriting();
}

unsigned long TraceSink::ProcessId() noexcept {
  return static_cast<unsigned long>(getpid());
}

}  // namespace varnholt::platform

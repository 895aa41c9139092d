#include "platform/TraceSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace varnholt::platform {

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
  if (owned_) close(static_cast<int>(handle_));
}

void TraceSink::write(std::string_view text) const noexcept {
  while (!text.empty()) {
    const ssize_t written =
        ::write(static_cast<int>(handle_), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

unsigned long TraceSink::ProcessId() noexcept {
  return static_cast<unsigned long>(getpid());
}

}  // namespace varnholt::platform

/*
 * Opens a kernel perf counter on the system call entry tracepoint for the constructing thread, and
 * reads its running total on demand. When setup fails, the descriptor stays -1 and the reason is
 * kept.
 */
#include "SyscallCounter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace varnholt_bench {
namespace {

const char* const _tracepointId =
    "/sys/kernel/tracing/events/raw_syscalls/sys_enter/id";

}  // namespace

SyscallCounter::SyscallCounter() {
  std::ifstream file(_tracepointId);
  std::uint64_t id = 0;
  if (!(file >> id)) {
    why_ = std::string("cannot read ") + _tracepointId;
    return;
  }
  perf_event_attr attributes;
  // Zeroed fields keep their defaults; with the disabled bit clear, counting starts as soon as the
  // event is opened.
  std::memset(&attributes, 0, sizeof attributes);
  attributes.type = PERF_TYPE_TRACEPOINT;
  attributes.size = sizeof attributes;
  attributes.config = id;
  // No sampling: the event only keeps a total.
  attributes.sample_period = 0;
  attributes.exclude_hv = 1;
  // This thread only, on any CPU.
  const long descriptor =
      syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0);
  if (descriptor < 0) {
    why_ = std::string("perf_event_open: ") + std::strerror(errno);
    return;
  }
  descriptor_ = static_cast<int>(descriptor);
}

SyscallCounter::~SyscallCounter() {
  if (descriptor_ >= 0) close(descriptor_);
}

// Needs an open counter, since reading descriptor -1 fails and throws. The total is not reset, so
// callers subtract two readings.
std::uint64_t SyscallCounter::count() const {
  std::uint64_t value = 0;
  if (read(descriptor_, &value, sizeof value) != sizeof value) {
    throw std::runtime_error("cannot read the system call counter");
  }
  return value;
}

}  // namespace varnholt_bench

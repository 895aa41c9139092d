#ifndef VARNHOLT_BENCH_INSTRUCTIONS_SYSCALLCOUNTER_H_
#define VARNHOLT_BENCH_INSTRUCTIONS_SYSCALLCOUNTER_H_

#include <cstdint>
#include <string>

namespace varnholt_bench {

// Counts the system calls that the thread which made it enters, with the
// kernel's raw_syscalls:sys_enter tracepoint through perf_event_open (as
// root, or where perf_event_paranoid allows it, and only where tracefs is
// mounted). Much lighter than strace, so the calls keep their timing and
// libcurl polls as often as it does untraced.
class SyscallCounter {
 public:
  // available() tells whether the counter could be opened; why() why not.
  SyscallCounter();
  ~SyscallCounter();
  SyscallCounter(const SyscallCounter&) = delete;
  SyscallCounter& operator=(const SyscallCounter&) = delete;

  bool available() const { return descriptor_ >= 0; }
  const std::string& why() const { return why_; }

  // The system calls the thread has entered since the counter was made.
  std::uint64_t count() const;

 private:
  int descriptor_ = -1;
  std::string why_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_INSTRUCTIONS_SYSCALLCOUNTER_H_

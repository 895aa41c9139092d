#ifndef VARNHOLT_BENCH_MEMORY_RESIDENTMEMORY_H_
#define VARNHOLT_BENCH_MEMORY_RESIDENTMEMORY_H_

namespace varnholt_bench {

// This process's resident memory now, in MiB.
struct ResidentMemory {
  double vmRss;   // /proc/self/status VmRSS: resident now
  double vmHwm;   // /proc/self/status VmHWM: the peak of VmRSS so far
  double maxRss;  // getrusage(RUSAGE_SELF) ru_maxrss: the peak, by the kernel
};

// Throws std::runtime_error when /proc/self/status cannot be read.
ResidentMemory ReadResidentMemory();

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_MEMORY_RESIDENTMEMORY_H_

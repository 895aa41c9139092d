#ifndef VARNHOLT_BENCH_EXCHANGE_WORKERPOOL_H_
#define VARNHOLT_BENCH_EXCHANGE_WORKERPOOL_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholt_bench {

using Clock = std::chrono::steady_clock;

// Threads that live for the whole benchmark, so that what a thread keeps
// (its libcurl handle and connections) serves every run it takes part in.
class WorkerPool {
 public:
  // Work of one thread in a run: calls until the deadline, returns how many.
  using Work = std::function<std::uint64_t(Clock::time_point deadline)>;

  struct Outcome {
    std::uint64_t calls;
    double seconds;  // from the start until the last thread finished

    double callsPerSecond() const {
      return static_cast<double>(calls) / seconds;
    }
  };

  explicit WorkerPool(int size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Has workers 0 .. threads-1 do work at once for duration. Rethrows the
  // first exception a worker's work threw.
  Outcome run(int threads, std::chrono::duration<double> duration,
              const Work& work);

 private:
  void serve(int index);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;  // counts runs; a new value starts one
  bool closing_ = false;
  int threads_ = 0;
  int busy_ = 0;
  const Work* work_ = nullptr;
  Clock::time_point deadline_;
  std::uint64_t calls_ = 0;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_WORKERPOOL_H_

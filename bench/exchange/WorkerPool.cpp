/*
 * Runs one piece of work on several long-lived threads at once and adds up their calls. run()
 * publishes the job under the mutex and raises generation_. Each serve() loop wakes, works
 * unlocked, then reports back, and the last one wakes run().
 */
#include "WorkerPool.h"

namespace varnholt_bench {

WorkerPool::WorkerPool(int size) {
  for (int index = 0; index < size; ++index) {
    workers_.emplace_back([this, index] { serve(index); });
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

WorkerPool::Outcome WorkerPool::run(int threads,
                                    std::chrono::duration<double> duration,
                                    const Work& work) {
  std::unique_lock<std::mutex> lock(mutex_);
  threads_ = threads;
  // Must not exceed the pool's size: only workers that exist count this down, so the wait below
  // would never end.
  busy_ = threads;
  work_ = &work;
  calls_ = 0;
  error_ = nullptr;
  const Clock::time_point start = Clock::now();
  deadline_ = start + std::chrono::duration_cast<Clock::duration>(duration);
  ++generation_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return busy_ == 0; });
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  if (error_) std::rethrow_exception(error_);
  return {calls_, elapsed.count()};
}

void WorkerPool::serve(int index) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Comparing generations keeps a worker from repeating a run when the completion notice wakes
    // it.
    changed_.wait(lock, [&] { return closing_ || generation_ != seen; });
    if (closing_) return;
    seen = generation_;
    if (index >= threads_) continue;
    const Work& work = *work_;
    const Clock::time_point deadline = deadline_;
    lock.unlock();
    std::uint64_t calls = 0;
    std::exception_ptr error;
    try {
      calls = work(deadline);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    calls_ += calls;
    if (error && !error_) error_ = error;
    // Idle workers wait on changed_ too, so notify_one could miss run().
    if (--busy_ == 0) changed_.notify_all();
  }
}

}  // namespace varnholt_bench

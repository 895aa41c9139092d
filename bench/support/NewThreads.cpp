/*
 * Runs work on fresh threads and carries exceptions back to the caller, since one that escapes a
 * thread's function would end the process. Errors are rethrown only after the joins.
 */
#include "NewThreads.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholt_bench {

void RunOnNewThread(const std::function<void()>& work) {
  std::exception_ptr error;
  std::thread thread([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  });
  thread.join();
  if (error) std::rethrow_exception(error);
}

double RunThreadsAtOnce(int threads, const std::function<void(int)>& work) {
  std::mutex mutex;
  std::condition_variable allReady;
  int ready = 0;
  std::chrono::steady_clock::time_point start;
  std::exception_ptr error;
  std::vector<std::thread> running;
  running.reserve(static_cast<std::size_t>(threads));
  for (int index = 0; index < threads; ++index) {
    running.emplace_back([&, index] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        // The last thread to arrive takes the start time before waking the others, so thread
        // creation is not timed. With 8 threads, the eighth does this.
        if (++ready == threads) {
          start = std::chrono::steady_clock::now();
          allReady.notify_all();
        }
        allReady.wait(lock, [&] { return ready == threads; });
      }
      try {
        work(index);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        // Later exceptions are dropped, and the other threads still run to their end.
        if (!error) error = std::current_exception();
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  if (error) std::rethrow_exception(error);
  return elapsed.count();
}

}  // namespace varnholt_bench

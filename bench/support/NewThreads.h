#ifndef VARNHOLT_BENCH_SUPPORT_NEWTHREADS_H_
#define VARNHOLT_BENCH_SUPPORT_NEWTHREADS_H_

#include <functional>

namespace varnholt_bench {

// Runs work on a new std::thread and waits for the thread to end.
// Rethrows what work threw.
void RunOnNewThread(const std::function<void()>& work);

// Runs work(0) .. work(threads - 1) on as many new threads at once: each
// starts its work only once all of them are running. Waits for them all
// and returns the seconds from that start until the last one ended.
// Rethrows the first exception that a work threw.
double RunThreadsAtOnce(int threads, const std::function<void(int)>& work);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_NEWTHREADS_H_

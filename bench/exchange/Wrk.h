#ifndef VARNHOLT_BENCH_EXCHANGE_WRK_H_
#define VARNHOLT_BENCH_EXCHANGE_WRK_H_

#include <string>

namespace varnholt_bench {

// Whether the wrk load generator is installed (in PATH).
bool WrkIsInstalled();

// Runs `wrk -tN -cN -dSECONDS url`, one connection per thread, and returns
// its requests per second. Throws std::runtime_error when wrk fails or saw
// errors or non-2xx answers. logPath receives wrk's output.
double WrkRequestsPerSecond(const std::string& url, int connections,
                            int seconds, const std::string& logPath);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_WRK_H_

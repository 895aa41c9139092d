#ifndef VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_
#define VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_

#include <cstddef>
#include <string>

namespace varnholt_bench {

// One kind of call that every contender makes in turn.
struct ExchangeCase {
  std::string label;   // for the table, e.g. "GET  https 8 threads"
  std::string method;  // "GET" or "POST"
  std::string url;
  std::string body;              // sent with POST
  std::size_t expectedBodySize;  // of every response (status 200)
  int threads;
  bool https;
  int wrkConnections;    // wrk -cN beside it; 0: no wrk run
  std::string caBundle;  // the trust store of the raw libcurl calls
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_

#ifndef VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_
#define VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varnholt_bench {

// One kind of call that every contender makes in turn.
struct ExchangeCase {
  std::string label;   // for the table, e.g. "GET  https 8 threads"
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> urls;  // if any: the calls go to each in turn
  std::string body;               // sent with POST
  std::size_t expectedBodySize;   // of every response (status 200)
  int threads;
  bool https;
  int wrkConnections;             // wrk -cN beside it; 0: no wrk run
  std::string caBundle;           // the trust store of the raw libcurl calls
  bool newThreadPerCall = false;  // each call on a thread of its own
  // The request headers that the library is given; the reused-handle and
  // same-request contenders send them too, the other raw libcurl
  // contenders do not.
  std::map<std::string, std::string> headers;

  // The URL of a caller's call number `call` (0, 1, ...).
  const std::string& urlOfCall(std::uint64_t call) const {
    return urls.empty() ? url : urls[call % urls.size()];
  }
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_EXCHANGECASE_H_

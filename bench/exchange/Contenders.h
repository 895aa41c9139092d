#ifndef VARNHOLT_BENCH_EXCHANGE_CONTENDERS_H_
#define VARNHOLT_BENCH_EXCHANGE_CONTENDERS_H_

#include <cstddef>
#include <memory>
#include <string>

#include "ExchangeCase.h"

namespace varnholt_bench {

// The ways of making a call that the exchange benchmark compares.
enum class Contender {
  kVarnholt,         // (1) Varnholt::doHttpRequestResponse
  kReusedHandle,     // (2) raw libcurl, one easy handle per thread, set up once
                     //     per case, sending the case's own headers but no
                     //     User-Agent or Accept-Encoding
  kSameRequest,      // raw libcurl as (2), on a handle of its own, sending the
                     // library's request headers
  kFreshHandle,      // (3) raw libcurl, a new easy handle (so a new connection)
                     //     per call, given the CA bundle file
  kRawPool,          // (4) raw libcurl, a process-wide pool of multi handles,
                     //     each with an easy handle set up once per case, and
                     //     TLS sessions shared by all of them
  kPerThreadDesign,  // (5) raw libcurl as the library kept connections
                     //     before its pool: a multi handle and TLS sessions
                     //     per thread, closed when the thread ends, a fresh
                     //     easy handle per call, and the trust store loaded
                     //     once per process
  // The C++ clients a user would pick instead, one client per thread (see
  // peers/PeerCallers.h).
  kCppHttplib,
  kPoco,
  kBeast,
};

const char* ContenderName(Contender contender);

// Throws std::runtime_error naming who unless the answer to a call of the
// case to url is status 200 with a body of the case's size.
void CheckAnswer(const char* who, const ExchangeCase& exchange,
                 const std::string& url, long status, std::size_t bodySize);

// Makes the calls of one case as one contender, on the thread that made
// the caller. call() throws std::runtime_error when a call fails or its
// answer is not the expected one.
class Caller {
 public:
  virtual ~Caller() = default;
  virtual void call() = 0;
};

// For kReusedHandle, kSameRequest and the peers this sets up the calling
// thread's handle of that contender for the case: that handle keeps its
// connections from one caller to the next.
std::unique_ptr<Caller> MakeCaller(Contender contender,
                                   const ExchangeCase& exchange);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_CONTENDERS_H_

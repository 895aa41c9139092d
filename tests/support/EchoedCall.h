// A call of the library against the echo server, together with what the
// echo server received during it.

#ifndef VARNHOLT_TESTS_SUPPORT_ECHOEDCALL_H_
#define VARNHOLT_TESTS_SUPPORT_ECHOEDCALL_H_

#include <cstddef>
#include <string>

#include "CallOutcome.h"
#include "WireRequest.h"

namespace varnholt_test {

struct EchoedCall {
  CallOutcome outcome;
  // The number of requests that reached the echo server during the call.
  std::size_t requestsArrived = 0;
  // The last of them, raw and taken apart (empty when none arrived).
  std::string raw;
  WireRequest wire;
};

// Calls the four-parameter overload with the echo server's URL for `target`
// (a path and query, or anything else to append to "http://127.0.0.1:PORT").
EchoedCall CallEchoServer(const std::string& method, const std::string& target,
                          const Headers& headers, const std::string& body);
// The same with the three-parameter overload.
EchoedCall CallEchoServer(const std::string& method, const std::string& target,
                          const Headers& headers);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_ECHOEDCALL_H_

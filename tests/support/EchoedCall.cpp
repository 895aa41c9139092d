/*
 * Runs one call against the shared echo server and finds what reached it by comparing the server's
 * request list before and after, so calls that overlap on that server would be counted together.
 */
#include "EchoedCall.h"

#include <vector>

#include "EchoServer.h"
#include "LoopbackServers.h"

namespace varnholt_test {
namespace {

template <typename Call>
EchoedCall Observe(Call call) {
  EchoServer& echo = LoopbackServers::Get().echo();
  std::size_t before = echo.requests().size();
  EchoedCall observed;
  observed.outcome = call(echo);
  std::vector<std::string> requests = echo.requests();
  observed.requestsArrived = requests.size() - before;
  // Without a new request, back() would give an earlier call's request, or be undefined on an
  // empty list, so raw and wire stay empty.
  if (observed.requestsArrived > 0) {
    observed.raw = requests.back();
    observed.wire = ParseWireRequest(observed.raw);
  }
  return observed;
}

}  // namespace

EchoedCall CallEchoServer(const std::string& method, const std::string& target,
                          const Headers& headers, const std::string& body) {
  return Observe([&](EchoServer& echo) {
    return Attempt(method, echo.url(target), headers, body);
  });
}

EchoedCall CallEchoServer(const std::string& method, const std::string& target,
                          const Headers& headers) {
  return Observe([&](EchoServer& echo) {
    return Attempt(method, echo.url(target), headers);
  });
}

}  // namespace varnholt_test

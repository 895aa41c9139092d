// An HTTP/1.1 server on 127.0.0.1 that answers every request with status 200
// and, as the body, exactly the bytes of the request it received (request
// line, header lines, blank line, body), labelled
// "text/plain; charset=utf-8". It keeps each raw request, so a test can
// check what went over the wire and that nothing arrived at all.
//
// One thread per connection; keep-alive connections are served until the
// client closes them or stays silent for five seconds. A request for a target
// starting with "/set-cookie" is answered with a Set-Cookie header as well.

#ifndef VARNHOLT_TESTS_SUPPORT_ECHOSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_ECHOSERVER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace varnholt_test {

class EchoServer : public LoopbackServer {
 public:
  // Listens on a port of the kernel's choice; throws std::runtime_error
  // when it cannot.
  EchoServer();
  // Closes the listener and every open connection and joins all threads.
  ~EchoServer() override;

  // The number of connections accepted so far, counted only after every
  // connection that any client has opened up to now has been accepted.
  std::size_t connectionCount();

  // Every request received so far, raw, in order of arrival.
  std::vector<std::string> requests() const;

 private:
  void accepted(int connection) override;
  void serveConnection(int connection) override;

  std::size_t probes_ = 0;             // guarded by mutex_
  std::vector<std::string> requests_;  // guarded by mutex_
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_ECHOSERVER_H_

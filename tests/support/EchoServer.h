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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnholt_test {

class EchoServer {
 public:
  // Listens on a port of the kernel's choice; throws std::runtime_error
  // when it cannot.
  EchoServer();
  // Closes the listener and every open connection and joins all threads.
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  int port() const { return port_; }

  // "http://127.0.0.1:PORT" followed by `target`.
  std::string url(const std::string& target) const;

  // The number of connections accepted so far, counted only after every
  // connection that any client has opened up to now has been accepted.
  std::size_t connectionCount();

  // Every request received so far, raw, in order of arrival.
  std::vector<std::string> requests() const;

 private:
  void acceptConnections();
  void serveConnection(int connection);
  void forget(int connection);

  int listener_;
  int port_;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::size_t accepted_ = 0;
  std::size_t probes_ = 0;
  std::vector<std::string> requests_;
  std::vector<int> openConnections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_ECHOSERVER_H_

// TCP on 127.0.0.1 for the harness: free ports, readiness checks, and a
// port at which every connection is refused.

#ifndef VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_
#define VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_

namespace varnholt_test {

// A port on 127.0.0.1 that nothing listened on a moment ago (the kernel's
// choice for port 0). Another process may still take it, so whoever listens
// on it must cope with "address in use".
int FreeLoopbackPort();

// Whether a TCP connection to 127.0.0.1:port succeeds now.
bool AcceptsConnections(int port);

// A socket bound to 127.0.0.1 on a port of its own that never listens: the
// kernel refuses every connection to it for as long as the object lives,
// and no other program can take the port meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int socket_;
  int port_;
};

// Creates a TCP socket (close-on-exec) bound to 127.0.0.1:port; port 0 lets
// the kernel choose. Throws std::runtime_error on failure.
int BoundLoopbackSocket(int port);

// The local port of a bound socket.
int LocalPort(int socket);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_

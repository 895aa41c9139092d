// TCP on 127.0.0.1 for the harness: the listener of every server of our
// own, free ports, readiness checks, a port at which every connection is
// refused and one at which nothing is ever answered.

#ifndef VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_
#define VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_

namespace varnholt_test {

// Creates a TCP socket (close-on-exec) bound to 127.0.0.1:port; port 0 lets
// the kernel choose. Throws std::runtime_error on failure.
int BoundLoopbackSocket(int port);

// Creates a TCP socket (close-on-exec) listening on 127.0.0.1 on a port of
// the kernel's choice. Throws std::runtime_error on failure.
int ListeningLoopbackSocket();

// Creates a TCP socket (close-on-exec) connected to 127.0.0.1:port. Throws
// std::runtime_error on failure.
int ConnectedLoopbackSocket(int port);

// The local port of a bound socket.
int LocalPort(int socket);

// A port on 127.0.0.1 that nothing listened on a moment ago (the kernel's
// choice for port 0). Another process may still take it, so whoever listens
// on it must cope with "address in use".
int FreeLoopbackPort();

// Whether a TCP connection to 127.0.0.1:port succeeds now.
bool AcceptsConnections(int port);

// A socket on 127.0.0.1, closed when the object goes, and its port, which
// no other program can take meanwhile.
class HeldLoopbackPort {
 public:
  explicit HeldLoopbackPort(int socket);
  ~HeldLoopbackPort();
  HeldLoopbackPort(const HeldLoopbackPort&) = delete;
  HeldLoopbackPort& operator=(const HeldLoopbackPort&) = delete;

  int port() const { return port_; }

 private:
  int socket_;
  int port_;
};

// Bound and never listening: the kernel refuses every connection.
class RefusingPort : public HeldLoopbackPort {
 public:
  RefusingPort() : HeldLoopbackPort(BoundLoopbackSocket(0)) {}
};

// Listening and never accepting: the kernel completes the connections (as
// many as its backlog holds) and nothing reads or answers them.
class SilentPort : public HeldLoopbackPort {
 public:
  SilentPort() : HeldLoopbackPort(ListeningLoopbackSocket()) {}
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LOOPBACKSOCKET_H_

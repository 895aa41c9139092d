// The part that the test servers of our own share: a TCP listener on
// 127.0.0.1 on a port of the kernel's choice, and a thread per accepted
// connection. A server derives from it, serves each connection in
// serveConnection() and gives it back with release().

#ifndef VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVER_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnholt_test {

class LoopbackServer {
 public:
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  // "http://HOST:PORT" followed by `target`.
  std::string url(const std::string& target,
                  const std::string& host = "127.0.0.1") const;

  // The number of connections accepted so far.
  std::size_t acceptedConnections() const;

 protected:
  // Listens; throws std::runtime_error when it cannot.
  LoopbackServer();
  // The derived destructor has called stop().
  virtual ~LoopbackServer();

  // Starts accepting: the last step of the derived constructor, so that no
  // connection is served by an object not yet made.
  void start();
  // Stops accepting, shuts every open connection down and joins all
  // threads: the first step of the derived destructor.
  void stop();

  // Serves one connection on a thread of its own, and calls release() when
  // done with it.
  virtual void serveConnection(int connection) = 0;
  // Called with the lock held for each connection before it is served.
  virtual void accepted(int /*connection*/) {}
  // Called once stopping is set and the connections are shut down, before
  // the threads are joined: a server whose threads wait wakes them here.
  virtual void wakeWorkers() {}

  // Closes a connection that serveConnection() is done with.
  void release(int connection);

  // Guards the state of this class and of the derived server.
  mutable std::mutex mutex_;
  bool stopping_ = false;     // guarded by mutex_
  std::size_t accepted_ = 0;  // guarded by mutex_

 private:
  void acceptConnections();

  int listener_;
  int port_;
  std::vector<int> openConnections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// Sends all of `bytes`; false when the peer went away.
bool SendAll(int connection, const std::string& bytes);

// Reads what has arrived (at least one byte) onto `pending`; false when the
// peer has closed or the connection failed.
bool ReceiveMore(int connection, std::string& pending);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVER_H_

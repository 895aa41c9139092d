// An HTTP server on 127.0.0.1 that misbehaves on purpose. Each route (a
// request target) has a scripted reply: raw bytes that need not be valid
// HTTP, sent at once or one byte a second, after the whole request or
// after its head only, and then the connection kept alive, closed, reset
// (SO_LINGER 0) or left silent. A reply may also wait a second and then
// come whole, and a kept-alive connection may then be sent bytes that
// nobody asked for. A target without a route gets a 404 and a close.
//
// The server keeps what it read of each request and counts connections as
// they open and close, so that a test can check what reached it and that a
// client let its connections go.

#ifndef VARNHOLT_TESTS_SUPPORT_FAULTSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_FAULTSERVER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace varnholt_test {

struct FaultReply {
  // When the reply starts: once the whole request (head and the body its
  // framing announces) has arrived, or as soon as its head has.
  enum class Trigger { request, head };
  enum class Pace { whole, oneBytePerSecond, oneSecondLate };
  // What follows the bytes: the next request on the same connection, a
  // close, a reset, or nothing until the client gives up.
  enum class Ending { keepAlive, close, reset, silence };

  std::string bytes;
  Trigger trigger = Trigger::request;
  Pace pace = Pace::whole;
  Ending ending = Ending::close;
};

// "200 OK" with the body "kept", on a connection kept alive: the reply of
// the tests that reuse connections.
FaultReply KeptAliveReply(FaultReply::Pace pace);

class FaultServer : public LoopbackServer {
 public:
  // Listens on a port of the kernel's choice; throws std::runtime_error
  // when it cannot.
  FaultServer();
  // Closes the listener and every connection and joins all threads; a
  // trickling or silent reply ends at once.
  ~FaultServer() override;

  // Scripts the reply to every request for `target` (the request target
  // exactly as it arrives on the request line). With Ending::keepAlive,
  // `unsolicited` bytes follow a moment after the reply, once the client
  // has read it and the connection lies idle.
  void route(const std::string& target, FaultReply reply,
             std::string unsolicited = std::string());

  // What arrived of each request so far, raw, in order of arrival: the
  // whole request, or its head alone where the reply starts after the head.
  std::vector<std::string> requests() const;

  std::size_t closedConnections() const;

  // Waits until at least `count` requests have arrived, at most `limit`;
  // whether they have.
  bool awaitRequests(std::size_t count, std::chrono::milliseconds limit);

  // Waits until unsolicited bytes have been sent `count` times, at most
  // `limit`; whether they have.
  bool awaitUnsolicited(std::size_t count, std::chrono::milliseconds limit);

  // Waits until at least `count` connections have been closed by the
  // client (or the server), at most `limit`; whether they have.
  bool awaitClosedConnections(std::size_t count,
                              std::chrono::milliseconds limit);

 private:
  void serveConnection(int connection) override;
  void wakeWorkers() override;
  // Sends a reply's bytes; false when the client went away or the server
  // is stopping.
  bool deliver(int connection, const FaultReply& reply);
  // Waits `pause`; false when the server is stopping meanwhile.
  bool wait(std::chrono::milliseconds pause);
  void holdSilently(int connection);
  void finish(int connection, bool resetting);

  std::condition_variable changed_;
  struct Route {
    FaultReply reply;
    std::string unsolicited;
  };
  std::map<std::string, Route> routes_;  // guarded by mutex_
  std::vector<std::string> requests_;    // guarded by mutex_
  std::size_t closed_ = 0;               // guarded by mutex_
  std::size_t unsolicitedSent_ = 0;      // guarded by mutex_
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_FAULTSERVER_H_

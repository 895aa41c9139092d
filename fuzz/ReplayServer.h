// A server on 127.0.0.1 that answers every connection with the same bytes:
// it reads the request's header block, writes the bytes, ends its side of
// the connection, and waits for the client to close before the next one.
// One thread of its own serves the connections one after another.

#ifndef VARNHOLT_FUZZ_REPLAYSERVER_H_
#define VARNHOLT_FUZZ_REPLAYSERVER_H_

#include <mutex>
#include <string>
#include <thread>

namespace varnholt_fuzz {

class ReplayServer {
 public:
  // Listens on a free port of 127.0.0.1. Aborts when it cannot.
  ReplayServer();
  ReplayServer(const ReplayServer&) = delete;
  ReplayServer& operator=(const ReplayServer&) = delete;

  int port() const { return port_; }

  // The bytes that every connection accepted from now on is answered with.
  void setAnswer(std::string answer);

 private:
  void serve();
  void answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
  std::thread thread_;
};

}  // namespace varnholt_fuzz

#endif  // VARNHOLT_FUZZ_REPLAYSERVER_H_

/*
 * Accepts loopback connections on one thread and serves each on a worker of its own. Under mutex_,
 * the acceptor counts a connection, lists its descriptor and starts the worker, which hands the
 * descriptor back through release(). To end, stop() sets stopping_, shuts the sockets down so that
 * blocked calls return, and joins the acceptor and then the workers. The listener is closed only
 * afterwards, in the destructor.
 */
#include "LoopbackServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "LoopbackSocket.h"

namespace varnholt_test {

LoopbackServer::LoopbackServer()
    : listener_(ListeningLoopbackSocket()), port_(LocalPort(listener_)) {}

LoopbackServer::~LoopbackServer() { close(listener_); }

std::string LoopbackServer::url(const std::string& target,
                                const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + target;
}

std::size_t LoopbackServer::acceptedConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

void LoopbackServer::start() {
  acceptor_ = std::thread(&LoopbackServer::acceptConnections, this);
}

void LoopbackServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    for (int connection : openConnections_) {
      shutdown(connection, SHUT_RDWR);
    }
  }
  wakeWorkers();
  // Only the acceptor adds to workers_, so once it is joined the list is final.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are joined outside the lock, because workers need mutex_ to release their
    // connections.
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
}

void LoopbackServer::release(int connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removal and close happen under one lock, so stop() cannot shut down a descriptor number that
  // was closed and has been reused.
  openConnections_.erase(
      std::remove(openConnections_.begin(), openConnections_.end(), connection),
      openConnections_.end());
  close(connection);
}

void LoopbackServer::acceptConnections() {
  for (;;) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection accepted while stop() was running missed its shutdown loop, so it is closed
    // here and gets no worker.
    if (stopping_) {
      if (connection >= 0) close(connection);
      return;
    }
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    ++accepted_;
    accepted(connection);
    openConnections_.push_back(connection);
    workers_.emplace_back(&LoopbackServer::serveConnection, this, connection);
  }
}

bool SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the test program.
    ssize_t written = send(connection, bytes.data() + sent, bytes.size() - sent,
                           MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(written);
  }
  return true;
}

bool ReceiveMore(int connection, std::string& pending) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t received = recv(connection, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received <= 0) {
      return false;
    }
    pending.append(buffer, static_cast<std::size_t>(received));
    return true;
  }
}

}  // namespace varnholt_test

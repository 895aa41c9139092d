#include "FaultServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "LoopbackSocket.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

const std::string _headEnd = "\r\n\r\n";

const FaultReply _notFound = {
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    FaultReply::Trigger::request, FaultReply::Pace::whole,
    FaultReply::Ending::close};

bool SendAll(int connection, const char* bytes, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    ssize_t written = send(connection, bytes + sent, size - sent, MSG_NOSIGNAL);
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

// Reads more bytes into `pending`; false when the peer has closed or the
// connection failed.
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

// The request target named on the request line at the start of `head`.
std::string TargetOf(const std::string& head) {
  std::size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  std::size_t first = line.find(' ');
  std::size_t last = line.rfind(' ');
  if (first == std::string::npos || first == last) {
    return "";
  }
  return line.substr(first + 1, last - first - 1);
}

}  // namespace

FaultServer::FaultServer()
    : listener_(BoundLoopbackSocket(0)), port_(LocalPort(listener_)) {
  if (listen(listener_, SOMAXCONN) != 0) {
    std::string reason = std::strerror(errno);
    close(listener_);
    throw std::runtime_error("listen: " + reason);
  }
  acceptor_ = std::thread(&FaultServer::acceptConnections, this);
}

FaultServer::~FaultServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    for (int connection : openConnections_) {
      shutdown(connection, SHUT_RDWR);
    }
  }
  changed_.notify_all();
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  close(listener_);
}

std::string FaultServer::url(const std::string& target,
                             const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + target;
}

void FaultServer::route(const std::string& target, FaultReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[target] = std::move(reply);
}

std::vector<std::string> FaultServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t FaultServer::acceptedConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::size_t FaultServer::closedConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

bool FaultServer::awaitClosedConnections(std::size_t count,
                                         std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return closed_ >= count; });
}

void FaultServer::acceptConnections() {
  for (;;) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard<std::mutex> lock(mutex_);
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
    openConnections_.push_back(connection);
    workers_.emplace_back(&FaultServer::serveConnection, this, connection);
  }
}

void FaultServer::serveConnection(int connection) {
  std::string pending;
  for (;;) {
    std::size_t headEnd = std::string::npos;
    while ((headEnd = pending.find(_headEnd)) == std::string::npos) {
      if (!ReceiveMore(connection, pending)) {
        finish(connection, false);
        return;
      }
    }
    FaultReply reply = _notFound;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = routes_.find(TargetOf(pending));
      if (found != routes_.end()) {
        reply = found->second;
      }
    }
    std::size_t length = headEnd + _headEnd.size();
    if (reply.trigger == FaultReply::Trigger::request) {
      while ((length = CompleteRequestLength(pending)) == 0) {
        if (!ReceiveMore(connection, pending)) {
          finish(connection, false);
          return;
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(pending.substr(0, length));
    }
    pending.erase(0, length);
    if (!deliver(connection, reply)) {
      finish(connection, false);
      return;
    }
    switch (reply.ending) {
      case FaultReply::Ending::keepAlive:
        continue;
      case FaultReply::Ending::close:
        finish(connection, false);
        return;
      case FaultReply::Ending::reset:
        finish(connection, true);
        return;
      case FaultReply::Ending::silence:
        holdSilently(connection);
        finish(connection, false);
        return;
    }
  }
}

bool FaultServer::deliver(int connection, const FaultReply& reply) {
  if (reply.pace == FaultReply::Pace::whole) {
    return SendAll(connection, reply.bytes.data(), reply.bytes.size());
  }
  if (reply.pace == FaultReply::Pace::oneSecondLate) {
    return waitOneSecond() &&
           SendAll(connection, reply.bytes.data(), reply.bytes.size());
  }
  for (char byte : reply.bytes) {
    if (!SendAll(connection, &byte, 1) || !waitOneSecond()) {
      return false;
    }
  }
  return true;
}

bool FaultServer::waitOneSecond() {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, std::chrono::seconds(1),
                            [&] { return stopping_; });
}

void FaultServer::holdSilently(int connection) {
  // Reads and drops whatever comes until the client closes or the server
  // shuts the connection down.
  std::string ignored;
  while (ReceiveMore(connection, ignored)) {
    ignored.clear();
  }
}

void FaultServer::finish(int connection, bool resetting) {
  if (resetting) {
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    openConnections_.erase(std::remove(openConnections_.begin(),
                                       openConnections_.end(), connection),
                           openConnections_.end());
    close(connection);
    ++closed_;
  }
  changed_.notify_all();
}

}  // namespace varnholt_test

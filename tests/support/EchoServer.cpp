#include "EchoServer.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "LoopbackSocket.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// A request for this target only marks the point up to which every
// connection has been accepted; it is neither counted nor kept.
const std::string _probeTarget = "/.echo-server-probe";

// How long a connection may stay silent before the server closes it.
const int _idleSeconds = 5;

// Reads from `connection` until `pending` starts with a complete request;
// false when the peer closes first.
bool ReceiveRequest(int connection, std::string& pending, std::size_t& length) {
  while ((length = CompleteRequestLength(pending)) == 0) {
    if (!ReceiveMore(connection, pending)) {
      return false;
    }
  }
  return true;
}

std::string Answer(const WireRequest& request, const std::string& raw,
                   bool closing) {
  std::string answer =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(raw.size()) + "\r\n";
  if (request.target.rfind("/set-cookie", 0) == 0) {
    answer += "Set-Cookie: echo-session=kept-by-nobody; Path=/\r\n";
  }
  if (closing) {
    answer += "Connection: close\r\n";
  }
  return answer + "\r\n" + raw;
}

bool AsksToClose(const WireRequest& request) {
  for (const std::string& value : request.values("Connection")) {
    if (SameHeaderName(value, "close")) {
      return true;
    }
  }
  return false;
}

}  // namespace

EchoServer::EchoServer() { start(); }

EchoServer::~EchoServer() { stop(); }

std::size_t EchoServer::connectionCount() {
  // Connections are accepted in the order they were opened, so once this
  // probe has been answered every earlier one has been accepted and counted.
  const int probe = ConnectedLoopbackSocket(port());
  if (!SendAll(probe, "GET " + _probeTarget +
                          " HTTP/1.1\r\nHost: probe\r\n"
                          "Connection: close\r\n\r\n")) {
    const std::string reason = std::strerror(errno);
    close(probe);
    throw std::runtime_error("echo server probe: " + reason);
  }
  char buffer[4096];
  while (recv(probe, buffer, sizeof buffer, 0) > 0) {
  }
  close(probe);
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_ - probes_;
}

std::vector<std::string> EchoServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void EchoServer::accepted(int connection) {
  // A client that speaks anything but HTTP (ftp waits for a greeting) is
  // let go after a while instead of holding its connection open.
  timeval idleLimit{};
  idleLimit.tv_sec = _idleSeconds;
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &idleLimit, sizeof idleLimit);
}

void EchoServer::serveConnection(int connection) {
  std::string pending;
  std::size_t length = 0;
  while (ReceiveRequest(connection, pending, length)) {
    std::string raw = pending.substr(0, length);
    pending.erase(0, length);
    WireRequest request;
    bool wellFormed = true;
    try {
      request = ParseWireRequest(raw);
    } catch (const std::runtime_error&) {
      wellFormed = false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (wellFormed && request.target == _probeTarget) {
        ++probes_;
      } else {
        requests_.push_back(raw);
      }
    }
    if (!wellFormed) {
      SendAll(connection,
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n");
      break;
    }
    bool closing = AsksToClose(request);
    if (!SendAll(connection, Answer(request, raw, closing)) || closing) {
      break;
    }
  }
  release(connection);
}

}  // namespace varnholt_test

#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace varnholt_test {
namespace {

std::runtime_error SocketError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// A TCP socket (close-on-exec) on which `step` (bind or connect) has been
// done with 127.0.0.1:port.
int LoopbackSocket(const char* stepName,
                   int (*step)(int, const sockaddr*, socklen_t), int port) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    throw SocketError("socket");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (step(socket, reinterpret_cast<const sockaddr*>(&address),
           sizeof address) != 0) {
    std::runtime_error failure = SocketError(
        std::string(stepName) + " 127.0.0.1:" + std::to_string(port));
    close(socket);
    throw failure;
  }
  return socket;
}

}  // namespace

int BoundLoopbackSocket(int port) { return LoopbackSocket("bind", bind, port); }

int ListeningLoopbackSocket() {
  int socket = BoundLoopbackSocket(0);
  if (listen(socket, SOMAXCONN) != 0) {
    std::runtime_error failure = SocketError("listen");
    close(socket);
    throw failure;
  }
  return socket;
}

int ConnectedLoopbackSocket(int port) {
  return LoopbackSocket("connect", connect, port);
}

int LocalPort(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) !=
      0) {
    throw SocketError("getsockname");
  }
  return ntohs(address.sin_port);
}

int FreeLoopbackPort() {
  int socket = BoundLoopbackSocket(0);
  int port = LocalPort(socket);
  close(socket);
  return port;
}

bool AcceptsConnections(int port) {
  try {
    close(ConnectedLoopbackSocket(port));
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

HeldLoopbackPort::HeldLoopbackPort(int socket) : socket_(socket), port_(0) {
  try {
    port_ = LocalPort(socket);
  } catch (...) {
    close(socket);
    throw;
  }
}

HeldLoopbackPort::~HeldLoopbackPort() { close(socket_); }

}  // namespace varnholt_test

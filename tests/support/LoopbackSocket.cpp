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

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::runtime_error SocketError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

int BoundLoopbackSocket(int port) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    throw SocketError("socket");
  }
  sockaddr_in address = LoopbackAddress(port);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&address),
           sizeof address) != 0) {
    std::runtime_error failure =
        SocketError("bind 127.0.0.1:" + std::to_string(port));
    close(socket);
    throw failure;
  }
  return socket;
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
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    return false;
  }
  sockaddr_in address = LoopbackAddress(port);
  bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&address),
                           sizeof address) == 0;
  close(socket);
  return connected;
}

RefusingPort::RefusingPort()
    : socket_(BoundLoopbackSocket(0)), port_(LocalPort(socket_)) {}

RefusingPort::~RefusingPort() { close(socket_); }

}  // namespace varnholt_test

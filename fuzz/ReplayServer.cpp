#include "ReplayServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "LoopbackSocket.h"

namespace varnholt_fuzz {
namespace {

// How long the server waits for the client at any step before it gives up
// on the connection.
constexpr int kPatienceMs = 1000;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// Waits until the connection can be read; false when it stays silent.
bool Readable(int connection) {
  pollfd polled{connection, POLLIN, 0};
  int ready;
  do {
    ready = poll(&polled, 1, kPatienceMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Reads until the end of the request's header block, or until the client
// closes or falls silent. The requests are GETs (and proxy CONNECTs): they
// carry no body.
void ReadHeaderBlock(int connection) {
  std::string received;
  char buffer[4096];
  while (received.find("\r\n\r\n") == std::string::npos &&
         Readable(connection)) {
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

void WriteAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = send(connection, bytes.data() + sent,
                                 bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the client has gone
    sent += static_cast<std::size_t>(written);
  }
}

// Reads and drops whatever the client still sends until it closes, so that
// closing never resets a connection whose answer the client has not read.
void AwaitClose(int connection) {
  char buffer[4096];
  while (Readable(connection) &&
         recv(connection, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace

ReplayServer::ReplayServer() {
  try {
    listener_ = varnholt_test::ListeningLoopbackSocket();
    port_ = varnholt_test::LocalPort(listener_);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "replay server: %s\n", failure.what());
    std::abort();
  }
  thread_ = std::thread([this] { serve(); });
  // The server lives as long as the fuzzing process.
  thread_.detach();
}

void ReplayServer::setAnswer(std::string answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answer_ = std::move(answer);
}

void ReplayServer::serve() {
  for (;;) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      Fail("replay server: accept");
    }
    answer(connection);
    close(connection);
  }
}

void ReplayServer::answer(int connection) {
  ReadHeaderBlock(connection);
  std::string bytes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    bytes = answer_;
  }
  WriteAll(connection, bytes);
  shutdown(connection, SHUT_WR);
  AwaitClose(connection);
}

}  // namespace varnholt_fuzz

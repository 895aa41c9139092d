/*
 * Keeps a list of the sockets that libcurl opens for one multi handle, and replaces those whose
 * connections must not be reused. attach() installs Open and Close as callbacks with the object as
 * their context, and these two add and remove the list's entries. Between transfers,
 * startTransfer() may poll the list and pass sockets with pending events to retire(), which swaps
 * the descriptor's target but leaves its number and entry in place.
 */
#include "platform/posix/ConnectionSockets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/LibcurlFeatures.h"

namespace varnholt::platform {

bool ConnectionSockets::attach(CURL* handle) noexcept {
  return curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &Open) ==
             CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &Close) ==
             CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this) == CURLE_OK;
}

void ConnectionSockets::startTransfer() noexcept {
  ranOutOfDescriptors_ = false;
  if (!LibcurlRefusesUncleanConnections()) retireUnclean();
}

curl_socket_t ConnectionSockets::Open(void* context, curlsocktype /*purpose*/,
                                      curl_sockaddr* address) noexcept {
  auto* self = static_cast<ConnectionSockets*>(context);
  // Close-on-exec, unlike libcurl's own: a program's child processes must
  // not hold the library's connections open.
  const curl_socket_t opened = socket(
      address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (opened == CURL_SOCKET_BAD) {
    if (errno == EMFILE || errno == ENFILE) self->ranOutOfDescriptors_ = true;
    return CURL_SOCKET_BAD;
  }
  // push_back may move the whole list, so a fork() from another thread at this moment could leave
  // the child a half-changed copy; the flag tells closeInherited() not to walk it.
  self->changing_.store(true);
  try {
    self->sockets_.push_back({opened, -1});
  } catch (...) {
    // libcurl is told that no socket was opened and so will never close this one; it has to be
    // closed here.
    self->changing_.store(false);
    close(opened);
    return CURL_SOCKET_BAD;
  }
  self->changing_.store(false);
  return opened;
}

int ConnectionSockets::Close(void* context, curl_socket_t socket) noexcept {
  auto* self = static_cast<ConnectionSockets*>(context);
  const auto watched =
      std::find_if(self->sockets_.begin(), self->sockets_.end(),
                   [&](const Watched& w) { return w.socket == socket; });
  if (watched != self->sockets_.end()) {
    self->changing_.store(true);
    if (watched->standInPeer >= 0) close(watched->standInPeer);
    *watched = self->sockets_.back();
    self->sockets_.pop_back();
    self->changing_.store(false);
  }
  return close(socket);
}

std::size_t ConnectionSockets::descriptors() const noexcept {
  std::size_t descriptors = sockets_.size();
  for (const Watched& watched : sockets_) {
    if (watched.standInPeer >= 0) ++descriptors;
  }
  return descriptors;
}

// Closing the child's copies leaves the parent's connections open, since the parent still holds
// its own descriptors.
void ConnectionSockets::closeInherited() noexcept {
  if (changing_.load()) return;
  for (const Watched& watched : sockets_) {
    close(watched.socket);
    if (watched.standInPeer >= 0) close(watched.standInPeer);
  }
  sockets_.clear();
}

void ConnectionSockets::retireUnclean() noexcept {
  if (sockets_.empty()) return;
  constexpr std::size_t kAtOnce = 64;
  pollfd polled[kAtOnce];
  for (std::size_t first = 0; first < sockets_.size(); first += kAtOnce) {
    const std::size_t count = std::min(kAtOnce, sockets_.size() - first);
    nfds_t watching = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Watched& watched = sockets_[first + i];
      // A retired connection needs no second look; -1 makes poll skip it.
      polled[i] = {watched.standInPeer < 0 ? watched.socket : -1,
                   POLLIN | POLLRDHUP, 0};
      if (watched.standInPeer < 0) ++watching;
    }
    // A timeout of 0 makes poll return at once, so idle connections cost no waiting.
    if (watching == 0 || poll(polled, count, 0) <= 0) continue;
    for (std::size_t i = 0; i < count; ++i) {
      // poll reports errors and hang-ups unasked, so connections with those are retired as well.
      // retire() changes no positions in sockets_, which keeps the outer loop's indices valid.
      if (polled[i].fd >= 0 && polled[i].revents != 0) {
        retire(polled[i].fd);
      }
    }
  }
}

void ConnectionSockets::retire(curl_socket_t socket) noexcept {
  const auto watched =
      std::find_if(sockets_.begin(), sockets_.end(),
                   [&](const Watched& w) { return w.socket == socket; });
  if (watched == sockets_.end() || watched->standInPeer >= 0) return;
  // The replacement reads as a connection that the peer has closed; writes to
  // it (a TLS close_notify, say) still succeed and go nowhere.
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  // Ends only the direction towards libcurl: reads on pair[0] now give end of file, while pair[1]
  // can still receive.
  shutdown(pair[1], SHUT_WR);
  // Replaces the connection's descriptor in one step, closing the
  // connection: the descriptor that libcurl holds stays valid.
  if (dup3(pair[0], socket, O_CLOEXEC) < 0) {
    close(pair[0]);
    close(pair[1]);
    return;
  }
  close(pair[0]);
  watched->standInPeer = pair[1];
}

}  // namespace varnholt::platform

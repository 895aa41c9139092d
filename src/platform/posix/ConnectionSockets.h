#ifndef VARNHOLT_PLATFORM_POSIX_CONNECTIONSOCKETS_H_
#define VARNHOLT_PLATFORM_POSIX_CONNECTIONSOCKETS_H_

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace varnholt::platform {

// The sockets of the connections that one multi handle keeps, seen through
// libcurl's open and close socket callbacks, so that a kept-alive
// connection that is no longer clean is never reused.
//
// A connection is unclean when bytes that no request asked for wait on it
// (a forged or repeated response, a stray line break) or when its response
// left its framing in doubt: the next transfer would read them as its own
// answer. libcurl 7.88 reuses a connection with input waiting, so there
// every idle connection is looked at before each transfer; a libcurl that
// refuses such a connection itself (LibcurlFeatures.h) is left to its own
// check. Retiring a connection puts a socket in its place whose read side
// has ended, so that libcurl's own check before reuse finds it closed and
// opens a new one; the real connection closes at once. A response whose
// framing is in doubt has its connection retired on every version.
//
// Used by one transfer at a time; every transfer of the multi handle must be
// attached, and the object must outlive the multi handle's connections.
class ConnectionSockets {
 public:
  ConnectionSockets() = default;
  ~ConnectionSockets() = default;
  ConnectionSockets(const ConnectionSockets&) = delete;
  ConnectionSockets& operator=(const ConnectionSockets&) = delete;

  // Makes libcurl open and close the sockets of the transfers on `handle`
  // through this object, once for each easy handle. False when libcurl
  // refuses the callbacks.
  bool attach(CURL* handle) noexcept;

  // Before each transfer, with none running: retires every idle connection
  // with input waiting or an ended read side, where libcurl does not refuse
  // those itself.
  void startTransfer() noexcept;

  // Whether a socket could not be opened, since the transfer started,
  // because the process or the system had no descriptor left (EMFILE,
  // ENFILE).
  bool ranOutOfDescriptors() const noexcept { return ranOutOfDescriptors_; }

  // Retires the connection on `socket` (one of ours), which a transfer that
  // has ended left in doubt.
  void retire(curl_socket_t socket) noexcept;

  // How many sockets are open: one for each connection kept.
  std::size_t count() const noexcept { return sockets_.size(); }

  // How many descriptors they hold: one each, two for a retired one.
  std::size_t descriptors() const noexcept;

  // In a fork() child, where the connections are the parent's: closes
  // their bare descriptors and forgets them, sending nothing on them (no
  // TLS close_notify) and calling nothing of libcurl's. Closes nothing
  // when the fork came while a socket was being opened or closed, as the
  // list may then be half changed.
  void closeInherited() noexcept;

 private:
  struct Watched {
    curl_socket_t socket;
    // The other end of the socket that took a retired connection's place, or
    // -1.
    int standInPeer;
  };

  static curl_socket_t Open(void* context, curlsocktype purpose,
                            curl_sockaddr* address) noexcept;
  static int Close(void* context, curl_socket_t socket) noexcept;
  void retireUnclean() noexcept;

  std::vector<Watched> sockets_;
  bool ranOutOfDescriptors_ = false;
  // Set while sockets_ changes, for closeInherited.
  std::atomic<bool> changing_{false};
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CONNECTIONSOCKETS_H_

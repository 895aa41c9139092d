#ifndef VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

#include <curl/curl.h>

#include "platform/posix/ConnectionPool.h"

namespace varnholt::platform {

// A libcurl easy handle for one transfer, with every option at its default,
// run on a holder of the connection pool, whose kept-alive connections, DNS
// results and shared TLS sessions spare it a new connection or handshake.
// The handle is the holder's own, reset, where libcurl allows that
// (LibcurlFeatures.h), else a new one: no option, header or state of an
// earlier transfer reaches this one. A kept-alive connection is reused only
// while it is clean (ConnectionSockets).
class TransferHandle {
 public:
  // A secure transfer (https) resumes and keeps TLS sessions through the
  // holder's share. Throws PlatformException when no handle can be made.
  TransferHandle(ConnectionPool::Holder& holder, bool secure);
  ~TransferHandle();
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;

  CURL* get() const noexcept { return handle_; }

  // Runs the transfer to its end, as curl_easy_perform would, on a clean
  // connection.
  CURLcode perform() noexcept;

  // Closes the connection that the ended transfer used instead of keeping
  // it for the next one.
  void discardConnection() noexcept;

 private:
  ConnectionPool::Holder& holder_;
  CURL* handle_ = nullptr;
  bool added_ = false;  // to the holder's multi handle
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

#ifndef VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

#include <curl/curl.h>

#include "platform/posix/ConnectionPool.h"

namespace varnholt::platform {

// The easy handle that a holder of the connection pool keeps from one
// transfer for the next, where libcurl allows that (LibcurlFeatures.h).
// Only TransferHandle takes it and hands it back.
class SpareEasyHandle {
 public:
  SpareEasyHandle() = default;
  ~SpareEasyHandle();
  SpareEasyHandle(const SpareEasyHandle&) = delete;
  SpareEasyHandle& operator=(const SpareEasyHandle&) = delete;

 private:
  friend class TransferHandle;

  CURL* handle_ = nullptr;
  // Whether handle_ is on the holder's share of TLS sessions. Joining and
  // leaving the share takes its process-wide lock, so a handle joins it
  // once, and only for TLS.
  bool onShare_ = false;
};

// A libcurl easy handle for one transfer, from its start to its end, run
// on a holder of the connection pool, whose kept-alive connections, DNS
// results and shared TLS sessions spare it a new connection or handshake.
// The handle is the holder's spare, reset, where libcurl allows reuse
// (LibcurlFeatures.h), else a new one: no option, header or state of an
// earlier transfer reaches this one. It joins the holder's share once, for
// a secure transfer, and stays on it. At the end it becomes the holder's
// spare where libcurl allows reuse, and is closed otherwise. A kept-alive
// connection is reused only while it is clean (ConnectionSockets).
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
  // Takes the holder's spare, reset, or makes a new handle; puts it on the
  // share where `secure`. False when libcurl cannot.
  bool take(bool secure) noexcept;
  // Makes the handle the holder's spare, or closes it.
  void handBack() noexcept;

  ConnectionPool::Holder& holder_;
  CURL* handle_ = nullptr;
  bool onShare_ = false;
  bool added_ = false;  // to the holder's multi handle
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

#ifndef VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

#include <curl/curl.h>

#include "platform/posix/ConnectionSockets.h"

namespace varnholt::platform {

// A fresh libcurl easy handle for one transfer, run on the calling thread's
// own multi handle, which keeps the thread's live connections and DNS
// results, and a share of its TLS sessions, so that the thread's next
// transfer to the same host needs no new connection or handshake. Every
// transfer starts from a new easy handle with no option, header or state of
// an earlier one (libcurl 7.88 also reads freed memory when a reused easy
// handle meets a folded header line). A kept-alive connection is reused
// only while it is clean (see ConnectionSockets). Connections are never
// shared between threads (libcurl's shared connection cache is not safe for
// that). The thread's connections are closed when the thread ends, and
// dropped when the trust store changes, so that no connection or TLS
// session verified under an older store is used again. In the child of a
// fork() the parent's are never used.
class ThreadTransferHandle {
 public:
  // trustGeneration names the trust store the transfer verifies with.
  // Throws PlatformException when no handle can be made.
  explicit ThreadTransferHandle(unsigned trustGeneration);
  ~ThreadTransferHandle();
  ThreadTransferHandle(const ThreadTransferHandle&) = delete;
  ThreadTransferHandle& operator=(const ThreadTransferHandle&) = delete;

  CURL* get() const noexcept { return handle_; }

  // Runs the transfer to its end, as curl_easy_perform would, on a clean
  // connection.
  CURLcode perform() noexcept;

  // Closes the connection that the ended transfer used instead of keeping
  // it for the next one.
  void discardConnection() noexcept;

 private:
  CURL* handle_ = nullptr;
  CURLM* multi_ = nullptr;
  ConnectionSockets* sockets_ = nullptr;
  bool added_ = false;  // to multi_
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

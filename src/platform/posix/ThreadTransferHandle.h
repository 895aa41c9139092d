#ifndef VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

#include <curl/curl.h>

namespace varnholt::platform {

// A fresh libcurl easy handle for one transfer, joined to the calling
// thread's share of live connections, TLS sessions and DNS results, so that
// the thread's next transfer to the same host needs no new connection or
// handshake. Every transfer starts from a new handle with no option, header
// or state of an earlier one (libcurl 7.88 also reads freed memory when a
// reused handle meets a folded header line). Connections are never shared
// between threads (libcurl's shared connection cache is not safe for that).
// The thread's share is closed when the thread ends, and replaced when the
// trust store changes, so that no connection or TLS session verified under
// an older store is used again. In the child of a fork() the parent's share
// is never used.
class ThreadTransferHandle {
 public:
  // trustGeneration names the trust store the transfer verifies with.
  // Throws PlatformException when no handle can be made.
  explicit ThreadTransferHandle(unsigned trustGeneration);
  ~ThreadTransferHandle();
  ThreadTransferHandle(const ThreadTransferHandle&) = delete;
  ThreadTransferHandle& operator=(const ThreadTransferHandle&) = delete;

  CURL* get() const noexcept { return handle_; }

 private:
  CURL* handle_ = nullptr;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

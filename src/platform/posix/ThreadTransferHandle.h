#ifndef VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

#include <curl/curl.h>

namespace varnholt::platform {

// Lends the calling thread's libcurl easy handle to one exchange. The handle
// outlives the exchange so that its live connections, TLS sessions and DNS
// results serve the thread's next call; every exchange resets all of its
// options, so nothing else of one call reaches another. Connections are
// never shared between threads (libcurl's shared connection cache is not
// safe for that). The handle is closed when its thread ends, and replaced
// when the trust store changes, so that no connection or TLS session
// verified under an older store is used again. In the child of a fork() the
// parent's handle is never used. Should the thread's handle already be lent
// (a call from within a call), the lease holds a fresh handle of its own.
class ThreadTransferHandle {
 public:
  // trustGeneration names the trust store the exchange verifies with.
  // Throws PlatformException when no handle can be made.
  explicit ThreadTransferHandle(unsigned trustGeneration);
  ~ThreadTransferHandle();
  ThreadTransferHandle(const ThreadTransferHandle&) = delete;
  ThreadTransferHandle& operator=(const ThreadTransferHandle&) = delete;

  CURL* get() const noexcept { return handle_; }

 private:
  CURL* handle_ = nullptr;
  bool ownsHandle_ = false;  // a fresh handle, closed with the lease
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_THREADTRANSFERHANDLE_H_

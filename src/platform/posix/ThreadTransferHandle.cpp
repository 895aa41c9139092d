#include "platform/posix/ThreadTransferHandle.h"

#include <mutex>
#include <vector>

#include "platform/posix/ForkGeneration.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

// Handles a fork() child inherited from its parent. They are kept, never
// closed: closing would shut down connections, TLS alerts included, that the
// parent still uses.
void KeepParentsHandle(CURL* handle) {
  static std::mutex mutex;
  static auto* parentsHandles = new std::vector<CURL*>();
  const std::lock_guard<std::mutex> lock(mutex);
  parentsHandles->push_back(handle);
}

// The handle of one thread, closed when the thread ends.
class ThreadHandle {
 public:
  ThreadHandle() = default;
  ~ThreadHandle() { release(); }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;

  // The thread's handle for an exchange under trustGeneration, made anew
  // where there is none yet or the one there may not serve.
  CURL* acquire(unsigned trustGeneration) {
    if (handle_ != nullptr && (forkGeneration_ != ForkGeneration() ||
                               trustGeneration_ != trustGeneration)) {
      release();
    }
    if (handle_ == nullptr) {
      handle_ = curl_easy_init();
      forkGeneration_ = ForkGeneration();
      trustGeneration_ = trustGeneration;
    }
    return handle_;
  }

  bool inUse = false;

 private:
  void release() {
    if (handle_ == nullptr) return;
    if (forkGeneration_ == ForkGeneration()) {
      curl_easy_cleanup(handle_);
    } else {
      KeepParentsHandle(handle_);
    }
    handle_ = nullptr;
  }

  CURL* handle_ = nullptr;
  unsigned forkGeneration_ = 0;
  unsigned trustGeneration_ = 0;
};

thread_local ThreadHandle _threadHandle;

}  // namespace

ThreadTransferHandle::ThreadTransferHandle(unsigned trustGeneration) {
  if (_threadHandle.inUse) {
    handle_ = curl_easy_init();
    ownsHandle_ = true;
  } else {
    handle_ = _threadHandle.acquire(trustGeneration);
    _threadHandle.inUse = handle_ != nullptr;
  }
  if (handle_ == nullptr) {
    throw PlatformError("libcurl could not create a transfer");
  }
}

ThreadTransferHandle::~ThreadTransferHandle() {
  if (ownsHandle_) {
    curl_easy_cleanup(handle_);
  } else {
    _threadHandle.inUse = false;
  }
}

}  // namespace varnholt::platform

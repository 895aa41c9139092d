#include "platform/posix/ThreadTransferHandle.h"

#include <mutex>
#include <vector>

#include "platform/PlatformException.h"
#include "platform/posix/ForkGeneration.h"

namespace varnholt::platform {
namespace {

// Shares a fork() child inherited from its parent. They are kept, never
// closed: closing would shut down connections, TLS alerts included, that the
// parent still uses.
void KeepParentsShare(CURLSH* share) {
  static std::mutex mutex;
  static auto* parentsShares = new std::vector<CURLSH*>();
  const std::lock_guard<std::mutex> lock(mutex);
  parentsShares->push_back(share);
}

// The share of one thread. Only its own thread uses it, one transfer at a
// time, so it needs no lock functions.
class ThreadShare {
 public:
  ThreadShare() = default;
  ~ThreadShare() { release(); }
  ThreadShare(const ThreadShare&) = delete;
  ThreadShare& operator=(const ThreadShare&) = delete;

  // The thread's share for a transfer under trustGeneration, made anew where
  // there is none yet or the one there may not serve; nullptr when libcurl
  // cannot make one.
  CURLSH* acquire(unsigned trustGeneration) {
    if (share_ != nullptr && (forkGeneration_ != ForkGeneration() ||
                              trustGeneration_ != trustGeneration)) {
      release();
    }
    if (share_ == nullptr) {
      share_ = curl_share_init();
      if (share_ == nullptr) return nullptr;
      for (const curl_lock_data data :
           {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION,
            CURL_LOCK_DATA_DNS}) {
        curl_share_setopt(share_, CURLSHOPT_SHARE, data);
      }
      forkGeneration_ = ForkGeneration();
      trustGeneration_ = trustGeneration;
    }
    return share_;
  }

 private:
  void release() {
    if (share_ == nullptr) return;
    if (forkGeneration_ == ForkGeneration()) {
      curl_share_cleanup(share_);  // closes the share's connections
    } else {
      KeepParentsShare(share_);
    }
    share_ = nullptr;
  }

  CURLSH* share_ = nullptr;
  unsigned forkGeneration_ = 0;
  unsigned trustGeneration_ = 0;
};

thread_local ThreadShare _threadShare;

}  // namespace

ThreadTransferHandle::ThreadTransferHandle(unsigned trustGeneration) {
  CURLSH* share = _threadShare.acquire(trustGeneration);
  handle_ = curl_easy_init();
  if (handle_ == nullptr || share == nullptr ||
      curl_easy_setopt(handle_, CURLOPT_SHARE, share) != CURLE_OK) {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
    throw PlatformError("libcurl could not create a transfer");
  }
}

ThreadTransferHandle::~ThreadTransferHandle() {
  // The transfer's connection goes back to the thread's share.
  curl_easy_cleanup(handle_);
}

}  // namespace varnholt::platform

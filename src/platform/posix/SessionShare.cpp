#include "platform/posix/SessionShare.h"

#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {
namespace {

// The current share. A fork() parent's share is left as it is, never
// cleaned up: its locks may have been held by threads the child does not
// have.
struct CurrentShare {
  ForkSafeMutex mutex;
  std::shared_ptr<SessionShare> share;  // guarded by mutex
};

CurrentShare& TheCurrentShare() { return Lasting<CurrentShare>(); }

}  // namespace

std::shared_ptr<SessionShare> SessionShare::Current(unsigned trustGeneration) {
  CurrentShare& current = TheCurrentShare();
  const std::lock_guard<std::mutex> lock(current.mutex);
  std::shared_ptr<SessionShare>& share = current.share;
  if (share && !share->forkGeneration_.isCurrent()) {
    new std::shared_ptr<SessionShare>(share);  // kept, never used
    share.reset();
  }
  if (!share || share->trustGeneration_ != trustGeneration) {
    std::shared_ptr<SessionShare> made(new SessionShare());
    made->share_ = curl_share_init();
    if (made->share_ == nullptr ||
        curl_share_setopt(made->share_, CURLSHOPT_LOCKFUNC, &Lock) !=
            CURLSHE_OK ||
        curl_share_setopt(made->share_, CURLSHOPT_UNLOCKFUNC, &Unlock) !=
            CURLSHE_OK ||
        curl_share_setopt(made->share_, CURLSHOPT_USERDATA, made.get()) !=
            CURLSHE_OK ||
        curl_share_setopt(made->share_, CURLSHOPT_SHARE,
                          CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
      return nullptr;
    }
    made->trustGeneration_ = trustGeneration;
    share = std::move(made);
  }
  return share;
}

void SessionShare::Release() noexcept {
  std::shared_ptr<SessionShare> released;  // ends after the lock
  CurrentShare& current = TheCurrentShare();
  const std::lock_guard<std::mutex> lock(current.mutex);
  // A fork() parent's share is left as it is, as in Current.
  if (current.share && current.share->forkGeneration_.isCurrent()) {
    released.swap(current.share);
  }
}

SessionShare::~SessionShare() {
  if (share_ != nullptr) curl_share_cleanup(share_);
}

void SessionShare::Lock(CURL* /*handle*/, curl_lock_data data,
                        curl_lock_access /*access*/, void* context) noexcept {
  static_cast<SessionShare*>(context)->locks_[data].lock();
}

void SessionShare::Unlock(CURL* /*handle*/, curl_lock_data data,
                          void* context) noexcept {
  static_cast<SessionShare*>(context)->locks_[data].unlock();
}

}  // namespace varnholt::platform

#include "platform/posix/SessionShare.h"

#include <pthread.h>

#include "platform/posix/ForkGeneration.h"
#include "platform/posix/Lasting.h"

namespace varnholt::platform {
namespace {

// Guards the current share. Held across fork(), so that a child never
// inherits it locked.
std::mutex _currentMutex;

void LockCurrent() noexcept { _currentMutex.lock(); }
void UnlockCurrent() noexcept { _currentMutex.unlock(); }

// The current share. Never destroyed: a call from a thread that outlives
// main() still finds it. A fork() parent's share is left as it is, never
// cleaned up: its locks may have been held by threads the child does not
// have.
std::shared_ptr<SessionShare>& CurrentShare() {
  return Lasting<std::shared_ptr<SessionShare>>();
}

}  // namespace

std::shared_ptr<SessionShare> SessionShare::Current(unsigned trustGeneration) {
  static const int registered =
      pthread_atfork(&LockCurrent, &UnlockCurrent, &UnlockCurrent);
  static_cast<void>(registered);

  const unsigned forkGeneration = ForkGeneration();
  const std::lock_guard<std::mutex> lock(_currentMutex);
  std::shared_ptr<SessionShare>& share = CurrentShare();
  if (share && share->forkGeneration_ != forkGeneration) {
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
    made->forkGeneration_ = forkGeneration;
    share = std::move(made);
  }
  return share;
}

void SessionShare::Release() noexcept {
  std::shared_ptr<SessionShare> released;  // ends after the lock
  const std::lock_guard<std::mutex> lock(_currentMutex);
  std::shared_ptr<SessionShare>& current = CurrentShare();
  // A fork() parent's share is left as it is, as in Current.
  if (current && current->forkGeneration_ == ForkGeneration()) {
    released.swap(current);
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

#include "platform/posix/ProcessLife.h"

#include <pthread.h>

#include <atomic>

namespace varnholt::platform {

// The library's one fork() handler: it counts the generations and holds
// every ForkSafeMutex across each fork(). Registered when the first
// ForkSafeMutex or ForkGeneration is made, before any state that it guards
// can exist; the C library drops it when the library is unloaded.
class ForkWatch {
 public:
  static void Add(ForkSafeMutex& mutex) {
    Watch();
    const std::lock_guard<std::mutex> lock(listMutex_);
    mutex.next_ = first_;
    first_ = &mutex;
  }

  static unsigned Generation() noexcept {
    Watch();
    return generation_.load(std::memory_order_relaxed);
  }

 private:
  static void Watch() noexcept {
    static const int registered = pthread_atfork(&Prepare, &Parent, &Child);
    static_cast<void>(registered);
  }

  // The list's own lock is held across the fork too, so that a mutex made
  // while another thread forks is either on the list or made after.
  static void Prepare() noexcept {
    listMutex_.lock();
    ForEach([](ForkSafeMutex& mutex) { mutex.lock(); });
  }

  static void Parent() noexcept { UnlockAll(); }

  // The child has no other thread yet.
  static void Child() noexcept {
    generation_.fetch_add(1, std::memory_order_relaxed);
    UnlockAll();
    ForEach([](ForkSafeMutex& mutex) {
      if (mutex.inChild_ != nullptr) mutex.inChild_();
    });
  }

  static void UnlockAll() noexcept {
    ForEach([](ForkSafeMutex& mutex) { mutex.unlock(); });
    listMutex_.unlock();
  }

  template <typename Step>
  static void ForEach(Step step) noexcept {
    for (ForkSafeMutex* mutex = first_; mutex != nullptr;
         mutex = mutex->next_) {
      step(*mutex);
    }
  }

  static std::mutex listMutex_;
  static ForkSafeMutex* first_;  // the newest first; guarded by listMutex_
  static std::atomic<unsigned> generation_;
};

std::mutex ForkWatch::listMutex_;
ForkSafeMutex* ForkWatch::first_ = nullptr;
std::atomic<unsigned> ForkWatch::generation_{0};

ForkSafeMutex::ForkSafeMutex(void (*inChild)() noexcept) : inChild_(inChild) {
  ForkWatch::Add(*this);
}

ForkGeneration::ForkGeneration() noexcept
    : generation_(ForkWatch::Generation()) {}

bool ForkGeneration::isCurrent() const noexcept {
  return generation_ == ForkWatch::Generation();
}

}  // namespace varnholt::platform

#include "platform/posix/ForkGeneration.h"

#include <pthread.h>

#include <atomic>

namespace varnholt::platform {
namespace {

std::atomic<unsigned> _generation{0};

void CountFork() noexcept {
  _generation.fetch_add(1, std::memory_order_relaxed);
}

// Registers the fork handler when first asked, before any state that it
// guards can exist.
bool WatchForks() noexcept {
  pthread_atfork(nullptr, nullptr, &CountFork);
  return true;
}

}  // namespace

unsigned ForkGeneration() noexcept {
  static const bool watching = WatchForks();
  static_cast<void>(watching);
  return _generation.load(std::memory_order_relaxed);
}

}  // namespace varnholt::platform

#include "platform/posix/ConnectionPool.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/PlatformException.h"
#include "platform/posix/ProcessLife.h"
#include "platform/posix/TransferHandle.h"

namespace varnholt::platform {
namespace {

using Holder = ConnectionPool::Holder;
using Clock = std::chrono::steady_clock;

void ForgetParentsInChild() noexcept;

struct Pool {
  ForkSafeMutex mutex{&ForgetParentsInChild};
  // The idle holders, the one idle longest first.
  std::vector<Holder*> idle;
  // The holders checked out, in no order; each knows its place here.
  std::vector<Holder*> busy;
  // The bound on the idle holders' descriptors, and when it was worked out
  // from the process's limit.
  std::size_t maxIdleDescriptors = 0;
  Clock::time_point maxIdleDescriptorsAt;
  bool maxIdleDescriptorsKnown = false;
};

// The holders that a check-out or give-back closes once it has let go of
// the lock. Never more than every idle holder and the one given back, as
// each give-back prunes the idle ones to kMaxIdleHolders, so they fit
// without an allocation.
struct Closing {
  std::array<Holder*, ConnectionPool::kMaxIdleHolders + 1> holders{};
  std::size_t count = 0;

  bool full() const noexcept { return count == holders.size(); }
  void add(Holder* holder) noexcept { holders[count++] = holder; }
};

Pool& ThePool() { return Lasting<Pool>(); }

// The holder the calling thread used last; only compared, never followed,
// as it may have been closed since. Trivially destructible, so that it
// can still be read after the thread's other objects are gone.
thread_local Holder* _lastHolder = nullptr;

std::atomic<long long> _maxIdleAgeSeconds{ConnectionPool::kMaxIdleAge.count()};

}  // namespace

class PoolAccess {
 public:
  // Moves the idle holders that may no longer serve into `closing`: those
  // idle past the idle age, those of another trust store, and those over
  // the bounds, the ones idle longest first. Call with the lock held.
  static void Prune(Pool& pool, Clock::time_point now, unsigned trustGeneration,
                    Closing& closing) noexcept {
    const auto age = ConnectionPool::maxIdleAge();
    std::size_t kept = 0;
    for (Holder* holder : pool.idle) {
      const bool mayServe = now - holder->idleSince_ < age &&
                            holder->trustGeneration_ == trustGeneration;
      if (mayServe || closing.full()) {
        pool.idle[kept++] = holder;
      } else {
        closing.add(holder);
      }
    }
    pool.idle.resize(kept);
    std::size_t connections = Connections(pool);
    std::size_t descriptors = Descriptors(pool);
    const std::size_t maxDescriptors = MaxIdleDescriptors(pool, now);
    std::size_t first = 0;
    while ((pool.idle.size() - first > ConnectionPool::kMaxIdleHolders ||
            connections > ConnectionPool::kMaxIdleConnections ||
            descriptors > maxDescriptors) &&
           !closing.full()) {
      connections -= pool.idle[first]->sockets_.count();
      descriptors -= HolderDescriptors(*pool.idle[first]);
      closing.add(pool.idle[first++]);
    }
    pool.idle.erase(pool.idle.begin(),
                    pool.idle.begin() + static_cast<std::ptrdiff_t>(first));
  }

  // The descriptors that the idle holders keep open, at most a quarter of
  // the process's descriptors: the rest are the program's. Read again once
  // a second, so that a program that raises its limit gets the larger
  // bound, without a system call on every call. Call with the lock held.
  static std::size_t MaxIdleDescriptors(Pool& pool,
                                        Clock::time_point now) noexcept {
    if (!pool.maxIdleDescriptorsKnown ||
        now - pool.maxIdleDescriptorsAt >= std::chrono::seconds(1)) {
      rlimit limit{};
      pool.maxIdleDescriptors =
          getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
                  limit.rlim_cur == RLIM_INFINITY
              ? SIZE_MAX
              : static_cast<std::size_t>(limit.rlim_cur / 4);
      pool.maxIdleDescriptorsAt = now;
      pool.maxIdleDescriptorsKnown = true;
    }
    return pool.maxIdleDescriptors;
  }

  static std::size_t HolderDescriptors(const Holder& holder) noexcept {
    return ConnectionPool::kWakeUpDescriptors + holder.sockets_.descriptors();
  }

  // The descriptors of the idle holders. Call with the lock held.
  static std::size_t Descriptors(const Pool& pool) noexcept {
    std::size_t descriptors = 0;
    for (const Holder* holder : pool.idle) {
      descriptors += HolderDescriptors(*holder);
    }
    return descriptors;
  }

  // The connections of the idle holders. Call with the lock held.
  static std::size_t Connections(const Pool& pool) noexcept {
    std::size_t connections = 0;
    for (const Holder* holder : pool.idle) {
      connections += holder->sockets_.count();
    }
    return connections;
  }

  // In a fork() child, where every holder is the parent's: closes the bare
  // descriptors of their connections, which would otherwise stay open on
  // the server for as long as the child lives, and forgets the holders.
  // Nothing of them goes through libcurl, which would shut the
  // connections down (a TLS close_notify) under the parent's feet.
  static void ForgetParents(Pool& pool) noexcept {
    for (const std::vector<Holder*>* holders : {&pool.idle, &pool.busy}) {
      for (Holder* holder : *holders) holder->sockets_.closeInherited();
    }
    pool.idle.clear();
    pool.busy.clear();
  }

  // Counts `holder` as checked out. Call with the lock held, and room
  // reserved in pool.busy.
  static void MarkBusy(Pool& pool, Holder* holder) noexcept {
    holder->busyIndex_ = pool.busy.size();
    pool.busy.push_back(holder);
  }

  // Counts `holder` as given back. Call with the lock held.
  static void MarkGivenBack(Pool& pool, Holder* holder) noexcept {
    Holder* last = pool.busy.back();
    pool.busy[holder->busyIndex_] = last;
    last->busyIndex_ = holder->busyIndex_;
    pool.busy.pop_back();
  }

  // A holder made by Make, counted as checked out.
  static Holder* MakeBusy(Pool& pool, unsigned trustGeneration) {
    std::unique_ptr<Holder, void (*)(Holder*)> holder(
        Make(trustGeneration), [](Holder* made) { delete made; });
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.busy.reserve(pool.busy.size() + 1);
    MarkBusy(pool, holder.get());
    return holder.release();
  }

  // A holder of the current process, whose transfers share the TLS
  // sessions of trustGeneration's store.
  static Holder* Make(unsigned trustGeneration) {
    std::shared_ptr<SessionShare> share =
        SessionShare::Current(trustGeneration);
    if (!share) throw PlatformError("libcurl could not create a transfer");
    std::unique_ptr<Holder, void (*)(Holder*)> holder(
        new Holder(), [](Holder* made) { delete made; });
    holder->multi_ = curl_multi_init();
    if (holder->multi_ == nullptr ||
        curl_multi_setopt(holder->multi_, CURLMOPT_MAXCONNECTS,
                          static_cast<long>(ConnectionPool::kHostsPerHolder)) !=
            CURLM_OK) {
      throw PlatformError("libcurl could not create a transfer");
    }
    holder->share_ = std::move(share);
    holder->trustGeneration_ = trustGeneration;
    return holder.release();
  }

  static void Close(const std::vector<Holder*>& closing) noexcept {
    for (Holder* holder : closing) delete holder;
  }
  static void Close(const Closing& closing) noexcept {
    for (std::size_t i = 0; i < closing.count; ++i) delete closing.holders[i];
  }
  static void Close(Holder* holder) noexcept { delete holder; }
};

namespace {

// Runs in a fork() child, which has no other thread yet.
void ForgetParentsInChild() noexcept { PoolAccess::ForgetParents(ThePool()); }

}  // namespace

ConnectionPool::Lease ConnectionPool::CheckOut(unsigned trustGeneration) {
  Pool& pool = ThePool();
  Closing closing;
  Holder* chosen = nullptr;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    PoolAccess::Prune(pool, Clock::now(), trustGeneration, closing);
    auto found = std::find(pool.idle.begin(), pool.idle.end(), _lastHolder);
    if (found == pool.idle.end() && !pool.idle.empty()) {
      found = pool.idle.end() - 1;  // the one given back last
    }
    if (found != pool.idle.end()) {
      pool.busy.reserve(pool.busy.size() + 1);
      chosen = *found;
      pool.idle.erase(found);
      PoolAccess::MarkBusy(pool, chosen);
    }
  }
  PoolAccess::Close(closing);  // outside the lock: this closes connections
  if (chosen == nullptr) chosen = PoolAccess::MakeBusy(pool, trustGeneration);
  _lastHolder = chosen;
  return Lease(chosen, GiveBack{std::uncaught_exceptions()});
}

void ConnectionPool::GiveBack::operator()(Holder* holder) const noexcept {
  Pool& pool = ThePool();
  Closing closing;
  bool kept = false;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (!holder->forkGeneration_.isCurrent()) return;  // a parent's
    PoolAccess::MarkGivenBack(pool, holder);
    // A holder whose call failed before it made a connection has nothing
    // worth its descriptors; it is closed, as one is when there is no room
    // to keep it.
    const bool failedUnconnected =
        std::uncaught_exceptions() > uncaughtAtCheckOut &&
        holder->sockets_.count() == 0;
    try {
      if (!failedUnconnected) {
        pool.idle.push_back(holder);
        kept = true;
        holder->idleSince_ = Clock::now();
        PoolAccess::Prune(pool, holder->idleSince_, holder->trustGeneration_,
                          closing);
      }
    } catch (...) {  // no room in pool.idle
    }
  }
  if (!kept) PoolAccess::Close(holder);
  PoolAccess::Close(closing);
}

void ConnectionPool::Release() noexcept {
  Pool& pool = ThePool();
  std::vector<Holder*> closing;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    closing.swap(pool.idle);
  }
  PoolAccess::Close(closing);
}

std::size_t ConnectionPool::IdleConnections() noexcept {
  Pool& pool = ThePool();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return PoolAccess::Connections(pool);
}

std::size_t ConnectionPool::IdleHolders() noexcept {
  Pool& pool = ThePool();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.idle.size();
}

void ConnectionPool::setMaxIdleAgeForTesting(
    std::chrono::seconds age) noexcept {
  _maxIdleAgeSeconds.store(age.count());
}

std::chrono::seconds ConnectionPool::maxIdleAge() noexcept {
  return std::chrono::seconds(_maxIdleAgeSeconds.load());
}

ConnectionPool::Holder::Holder()
    : spare_(std::make_unique<SpareEasyHandle>()) {}

ConnectionPool::Holder::~Holder() {
  spare_.reset();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);  // closes them
}

}  // namespace varnholt::platform

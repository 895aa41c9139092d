#ifndef VARNHOLT_PLATFORM_POSIX_CONNECTIONPOOL_H_
#define VARNHOLT_PLATFORM_POSIX_CONNECTIONPOOL_H_

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/posix/ConnectionSockets.h"
#include "platform/posix/ProcessLife.h"
#include "platform/posix/SessionShare.h"

namespace varnholt::platform {

class PoolAccess;
class SpareEasyHandle;  // TransferHandle.h

// The kept-alive connections of the process, in holders that outlive the
// threads that made them, so that a program that starts a thread per task
// reuses connections as well as one with a pool of threads.
//
// A holder is a libcurl multi handle with its connection cache (one idle
// connection per host, for up to kHostsPerHolder hosts, the least recently
// used closed first), the socket watch that keeps those connections clean,
// and the spare easy handle of its transfers (TransferHandle). One call
// at a time uses a holder: it checks one out for the whole exchange and
// gives it back at the end. A thread gets back the holder it used last
// where that is idle, so a steady pool of threads sees its own connections.
//
// Bounds, all enforced when a holder is checked out or given back (the
// library has no thread of its own): at most kMaxIdleHolders idle holders
// and kMaxIdleConnections idle connections in all, and the descriptors
// they keep (the connections' and the multi handles' own) at most a
// quarter of the process's soft RLIMIT_NOFILE, the holders idle longest
// closed first; a holder whose call failed before it made a connection is
// not kept; a holder idle for longer than the idle age (60 s) is closed,
// and libcurl closes a connection idle for longer than that before it
// would reuse it. A holder verified under another trust store than the
// call's is closed. A fork() child closes the bare descriptors of the
// parent's connections, idle or in use, and never uses its holders. The
// pool itself is never destroyed, so a call at any point of the process's
// life finds it; when the library is unloaded or the process ends,
// Release() closes what it keeps.
class ConnectionPool {
 public:
  static constexpr std::size_t kHostsPerHolder = 64;
  static constexpr std::size_t kMaxIdleHolders = 32;
  static constexpr std::size_t kMaxIdleConnections = 256;
  static constexpr std::chrono::seconds kMaxIdleAge{60};
  // The descriptors of a multi handle's own, for its wake-up (a socket
  // pair, or one eventfd), counted at most.
  static constexpr std::size_t kWakeUpDescriptors = 2;

  class Holder;
  struct GiveBack {
    // std::uncaught_exceptions() when the holder was checked out: more when
    // it is given back means that the call failed.
    int uncaughtAtCheckOut = 0;
    void operator()(Holder* holder) const noexcept;
  };
  // A holder checked out for one exchange.
  using Lease = std::unique_ptr<Holder, GiveBack>;

  // Checks out a holder whose connections were verified under the trust
  // store of `trustGeneration`. Throws PlatformException when libcurl
  // cannot make one.
  static Lease CheckOut(unsigned trustGeneration);

  // Closes every idle holder, with its connections and multi handle: when
  // the library is unloaded, and when the process has run out of
  // descriptors. The pool stays usable: a later call makes a fresh holder.
  static void Release() noexcept;

  // How many idle connections and holders the pool keeps now.
  static std::size_t IdleConnections() noexcept;
  static std::size_t IdleHolders() noexcept;

  // The idle age of holders and connections from now on; kMaxIdleAge
  // unless changed. Not part of the library's interface: it lets tests see
  // the age pass in seconds.
  static void setMaxIdleAgeForTesting(std::chrono::seconds age) noexcept;
  static std::chrono::seconds maxIdleAge() noexcept;
};

// One holder of the pool: see ConnectionPool.
class ConnectionPool::Holder {
 public:
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  CURLM* multi() const noexcept { return multi_; }
  CURLSH* share() const noexcept { return share_->get(); }
  ConnectionSockets& sockets() noexcept { return sockets_; }
  // What the holder keeps for its next transfer's easy handle.
  SpareEasyHandle& spare() noexcept { return *spare_; }

 private:
  friend class PoolAccess;
  friend struct ConnectionPool::GiveBack;
  Holder();
  ~Holder();

  ConnectionSockets sockets_;  // outlives the multi handle's connections
  std::shared_ptr<SessionShare> share_;  // outlives them too
  // Its easy handle goes before the multi handle, whose connections it may
  // name.
  std::unique_ptr<SpareEasyHandle> spare_;
  CURLM* multi_ = nullptr;
  unsigned trustGeneration_ = 0;
  ForkGeneration forkGeneration_;
  std::size_t busyIndex_ = 0;  // its place among the holders checked out
  std::chrono::steady_clock::time_point idleSince_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CONNECTIONPOOL_H_

#ifndef VARNHOLT_PLATFORM_POSIX_SESSIONSHARE_H_
#define VARNHOLT_PLATFORM_POSIX_SESSIONSHARE_H_

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {

// The TLS sessions that every connection of the process shares, in a
// libcurl share with lock functions, so that a new connection to a host
// that any thread has talked to resumes its TLS session instead of a full
// handshake. (DNS results stay with each holder of connections, whose
// connections they serve: shared, every lookup would take a lock that all
// calls contend for.) (Connections themselves are never shared this way:
// libcurl's shared connection cache is not safe across threads.)
//
// One share serves one trust store in one process: a session verified
// under another store, or made by a fork() parent, is never resumed.
class SessionShare {
 public:
  // The share for the trust store of `trustGeneration` in this process,
  // made anew when either has changed; nullptr when libcurl cannot make
  // one. Safe to call from any thread.
  static std::shared_ptr<SessionShare> Current(unsigned trustGeneration);

  // Lets go of the current share, which ends once no holder of connections
  // uses it; the next call to Current makes a new one.
  static void Release() noexcept;

  SessionShare(const SessionShare&) = delete;
  SessionShare& operator=(const SessionShare&) = delete;
  ~SessionShare();

  CURLSH* get() const noexcept { return share_; }

 private:
  SessionShare() = default;

  static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access,
                   void* context) noexcept;
  static void Unlock(CURL* handle, curl_lock_data data, void* context) noexcept;

  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
  unsigned trustGeneration_ = 0;
  ForkGeneration forkGeneration_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_SESSIONSHARE_H_

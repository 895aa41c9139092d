#include "platform/posix/ThreadTransferHandle.h"

#include <mutex>
#include <vector>

#include "platform/PlatformException.h"
#include "platform/posix/ConnectionSockets.h"
#include "platform/posix/ForkGeneration.h"

namespace varnholt::platform {
namespace {

// What a fork() child inherited from its parent. It is kept, never closed:
// closing would shut down connections, TLS alerts included, that the parent
// still uses.
void KeepParents(CURLM* multi, CURLSH* share) {
  static std::mutex mutex;
  static auto* parents = new std::vector<void*>();
  const std::lock_guard<std::mutex> lock(mutex);
  parents->push_back(multi);
  parents->push_back(share);
}

// The connections of one thread: a multi handle with its connection and DNS
// caches, and a share of TLS sessions. Only its own thread uses them, one
// transfer at a time, so the share needs no lock functions.
class ThreadConnections {
 public:
  ThreadConnections() = default;
  ~ThreadConnections() { release(); }
  ThreadConnections(const ThreadConnections&) = delete;
  ThreadConnections& operator=(const ThreadConnections&) = delete;

  // Made anew where there are none yet or the ones there may not serve;
  // false when libcurl cannot make them.
  bool acquire(unsigned trustGeneration) {
    if (multi_ != nullptr && (forkGeneration_ != ForkGeneration() ||
                              trustGeneration_ != trustGeneration)) {
      release();
    }
    if (multi_ == nullptr) {
      multi_ = curl_multi_init();
      share_ = curl_share_init();
      if (multi_ == nullptr || share_ == nullptr ||
          curl_share_setopt(share_, CURLSHOPT_SHARE,
                            CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
        release();
        return false;
      }
      forkGeneration_ = ForkGeneration();
      trustGeneration_ = trustGeneration;
    }
    return true;
  }

  CURLM* multi() const noexcept { return multi_; }
  CURLSH* share() const noexcept { return share_; }
  ConnectionSockets& sockets() noexcept { return sockets_; }

 private:
  void release() {
    if (forkGeneration_ == ForkGeneration()) {
      if (multi_ != nullptr) curl_multi_cleanup(multi_);  // closes them
      if (share_ != nullptr) curl_share_cleanup(share_);
    } else {
      KeepParents(multi_, share_);
      sockets_.forgetAll();
    }
    multi_ = nullptr;
    share_ = nullptr;
  }

  // Outlives the multi handle, which closes its connections through it.
  ConnectionSockets sockets_;
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  unsigned forkGeneration_ = 0;
  unsigned trustGeneration_ = 0;
};

thread_local ThreadConnections _threadConnections;

}  // namespace

ThreadTransferHandle::ThreadTransferHandle(unsigned trustGeneration) {
  if (!_threadConnections.acquire(trustGeneration)) {
    throw PlatformError("libcurl could not create a transfer");
  }
  multi_ = _threadConnections.multi();
  sockets_ = &_threadConnections.sockets();
  handle_ = curl_easy_init();
  if (handle_ == nullptr ||
      curl_easy_setopt(handle_, CURLOPT_SHARE, _threadConnections.share()) !=
          CURLE_OK ||
      !sockets_->attach(handle_)) {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
    throw PlatformError("libcurl could not create a transfer");
  }
}

ThreadTransferHandle::~ThreadTransferHandle() {
  // The transfer's connection stays with the thread's multi handle.
  if (added_) curl_multi_remove_handle(multi_, handle_);
  curl_easy_cleanup(handle_);
}

CURLcode ThreadTransferHandle::perform() noexcept {
  sockets_->retireUnclean();
  if (curl_multi_add_handle(multi_, handle_) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  added_ = true;
  CURLcode result = CURLE_OK;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    // Waits for the connection, or for libcurl's own next timeout.
    if (running > 0 &&
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) {
      result = message->data.result;
    }
  }
  // The handle stays with the multi handle until it is destroyed, so that
  // the connection it used can still be found.
  return result;
}

void ThreadTransferHandle::discardConnection() noexcept {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    sockets_->retire(socket);
  }
}

}  // namespace varnholt::platform

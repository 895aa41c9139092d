#include "platform/posix/TransferHandle.h"

#include "platform/PlatformException.h"
#include "platform/posix/LibcurlFeatures.h"

namespace varnholt::platform {

SpareEasyHandle::~SpareEasyHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

TransferHandle::TransferHandle(ConnectionPool::Holder& holder, bool secure)
    : holder_(holder) {
  if (!take(secure) ||
      curl_easy_setopt(handle_, CURLOPT_MAXAGE_CONN,
                       static_cast<long>(
                           ConnectionPool::maxIdleAge().count())) != CURLE_OK ||
      !holder.sockets().attach(handle_)) {
    if (handle_ != nullptr) handBack();
    throw PlatformError("libcurl could not create a transfer");
  }
}

TransferHandle::~TransferHandle() {
  // The transfer's connection stays with the holder's multi handle.
  if (added_) curl_multi_remove_handle(holder_.multi(), handle_);
  handBack();
}

bool TransferHandle::take(bool secure) noexcept {
  SpareEasyHandle& spare = holder_.spare();
  if (spare.handle_ != nullptr) {
    handle_ = spare.handle_;
    onShare_ = spare.onShare_;
    spare.handle_ = nullptr;
    // curl_easy_reset keeps the handle on its share.
    curl_easy_reset(handle_);
  } else {
    handle_ = curl_easy_init();
    if (handle_ == nullptr) return false;
  }
  if (secure && !onShare_) {
    if (curl_easy_setopt(handle_, CURLOPT_SHARE, holder_.share()) != CURLE_OK) {
      curl_easy_cleanup(handle_);
      handle_ = nullptr;
      return false;
    }
    onShare_ = true;
  }
  return true;
}

void TransferHandle::handBack() noexcept {
  SpareEasyHandle& spare = holder_.spare();
  if (spare.handle_ == nullptr && EasyHandlesCanBeReused()) {
    spare.handle_ = handle_;
    spare.onShare_ = onShare_;
  } else {
    curl_easy_cleanup(handle_);
  }
  handle_ = nullptr;
}

CURLcode TransferHandle::perform() noexcept {
  CURLM* multi = holder_.multi();
  holder_.sockets().retireUnclean();
  if (curl_multi_add_handle(multi, handle_) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  added_ = true;
  CURLcode result = CURLE_OK;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    // Waits for the connection, or for libcurl's own next timeout.
    if (running > 0 &&
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) {
      result = message->data.result;
    }
  }
  // The handle stays with the multi handle until it is destroyed, so that
  // the connection it used can still be found.
  return result;
}

void TransferHandle::discardConnection() noexcept {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    holder_.sockets().retire(socket);
  }
}

}  // namespace varnholt::platform

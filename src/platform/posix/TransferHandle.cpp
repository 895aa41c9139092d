#include "platform/posix/TransferHandle.h"

#include "platform/HttpClient.h"
#include "platform/PlatformException.h"
#include "platform/posix/ConnectionReuse.h"
#include "platform/posix/CurlOption.h"
#include "platform/posix/LibcurlFeatures.h"

namespace varnholt::platform {

SpareEasyHandle::~SpareEasyHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

TransferHandle::TransferHandle(ConnectionPool::Holder& holder)
    : holder_(holder) {
  SpareEasyHandle& spare = holder_.spare();
  if (spare.handle_ != nullptr) {
    handle_ = spare.handle_;
    spare.handle_ = nullptr;
    return;
  }
  handle_ = curl_easy_init();
  if (handle_ == nullptr) {
    throw PlatformError("libcurl could not create a transfer");
  }
  spare.options_ = Options();
}

TransferHandle::~TransferHandle() {
  // The transfer's connection stays with the holder's multi handle.
  if (added_) curl_multi_remove_handle(holder_.multi(), handle_);
  handBack();
}

void TransferHandle::configure(const HttpRequest& request,
                               const TrustStore& trust,
                               std::chrono::milliseconds timeLeft,
                               curl_slist* headers, HopResponse& response,
                               char* errorBuffer) {
  try {
    setOptions(request, trust, timeLeft, headers, response, errorBuffer);
  } catch (...) {
    // Its record of options may no longer be right: it serves no other
    // transfer.
    discard_ = true;
    throw;
  }
}

void TransferHandle::setOptions(const HttpRequest& request,
                                const TrustStore& trust,
                                std::chrono::milliseconds timeLeft,
                                curl_slist* headers, HopResponse& response,
                                char* errorBuffer) {
  Options& options = holder_.spare().options_;
  if (!options.common) setCommonOptions();
  options.common = true;
  if (options.url != request.url.text) {
    SetOption(handle_, CURLOPT_URL, request.url.text.c_str());
    options.url = request.url.text;
  }
  if (request.url.scheme == "https") {
    // Joining the share takes its process-wide lock, so a handle joins it
    // once, and only for TLS.
    if (!options.onShare) {
      if (curl_easy_setopt(handle_, CURLOPT_SHARE, holder_.share()) !=
          CURLE_OK) {
        throw PlatformError("libcurl could not create a transfer");
      }
      options.onShare = true;
    }
    // A plain http transfer after this one leaves them: they only apply to
    // TLS connections.
    if (options.trustApplied != trust.generation() + 1) {
      trust.applyTo(handle_);
      options.trustApplied = trust.generation() + 1;
    }
  }
  SetOption(handle_, CURLOPT_TIMEOUT_MS,
            static_cast<long>(timeLeft.count() > 0 ? timeLeft.count() : 1));
  SetOption(handle_, CURLOPT_ERRORBUFFER, errorBuffer);
  WatchResponse(handle_, response);
  setMethod(request, options);
  if (options.headers != headers) {
    SetOption(handle_, CURLOPT_HTTPHEADER, headers);
    options.headers = headers;
  }
  setConnectionReuse(request, options);
}

void TransferHandle::setCommonOptions() {
  SetOption(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetOption(handle_, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(handle_, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle_, CURLOPT_HTTP_VERSION,
            static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(handle_, CURLOPT_SSLVERSION,
            static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
  SetOption(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
  // ContentDecoder decodes the body, as libcurl does not notice a
  // compressed stream that ends early (the header lines advertise what it
  // undoes).
  SetOption(handle_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  SetOption(handle_, CURLOPT_MAXFILESIZE_LARGE,
            static_cast<curl_off_t>(HttpClient::kMaxResponseBodyBytes));
  ReportToHopResponses(handle_);
  if (!holder_.sockets().attach(handle_)) {
    throw PlatformError("libcurl could not create a transfer");
  }
}

void TransferHandle::setMethod(const HttpRequest& request, Options& options) {
  if (request.content != nullptr) {
    if (!options.sendsContent) SetOption(handle_, CURLOPT_POST, 1L);
    SetOption(handle_, CURLOPT_POSTFIELDS, request.content->data());
    SetOption(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
              static_cast<curl_off_t>(request.content->size()));
    options.sendsContent = true;
  } else if (options.sendsContent) {
    // The body of the request before goes, and its method with it:
    // setting a body, even none, makes libcurl send a POST, so GET is set
    // last.
    SetOption(handle_, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    SetOption(handle_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
    SetOption(handle_, CURLOPT_HTTPGET, 1L);
    options.sendsContent = false;
  }
  // libcurl names POST and GET by the options above; any other method by
  // its name, on the same framing.
  const char* const customMethod =
      request.method != HttpMethod::kPost && request.method != HttpMethod::kGet
          ? MethodName(request.method)
          : nullptr;
  if (customMethod != options.customMethod) {
    SetOption(handle_, CURLOPT_CUSTOMREQUEST, customMethod);
    options.customMethod = customMethod;
  }
}

void TransferHandle::setConnectionReuse(const HttpRequest& request,
                                        Options& options) {
  const long long maxIdle = ConnectionReuse::maxIdleSeconds(
      request.url, IsIdempotent(request.method));
  const bool freshConnect = maxIdle < 0;
  if (freshConnect != options.freshConnect) {
    SetOption(handle_, CURLOPT_FRESH_CONNECT, freshConnect ? 1L : 0L);
    options.freshConnect = freshConnect;
  }
  const long maxAge =
      freshConnect ? options.maxAge : static_cast<long>(maxIdle);
  if (maxAge != options.maxAge) {
    SetOption(handle_, CURLOPT_MAXAGE_CONN, maxAge);
    options.maxAge = maxAge;
  }
}

void TransferHandle::handBack() noexcept {
  if (EasyHandlesCanBeReused() && !discard_) {
    holder_.spare().handle_ = handle_;
  } else {
    curl_easy_cleanup(handle_);
  }
  handle_ = nullptr;
}

CURLcode TransferHandle::perform() noexcept {
  CURLM* multi = holder_.multi();
  holder_.sockets().startTransfer();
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

#ifndef VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_
#define VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

#include <curl/curl.h>

#include <chrono>
#include <string>

#include "platform/HttpRequest.h"
#include "platform/posix/ConnectionPool.h"
#include "platform/posix/HopResponse.h"
#include "platform/posix/RequestHeaders.h"
#include "platform/posix/TrustStore.h"

namespace varnholt::platform {

// What a holder of the connection pool keeps from one transfer for the
// next: the easy handle, where libcurl allows reuse (LibcurlFeatures.h),
// with a record of the options that its transfers have set, and the
// buffers of the request's header lines. Only TransferHandle takes it and
// hands it back; one transfer at a time.
class SpareEasyHandle {
 public:
  SpareEasyHandle() = default;
  ~SpareEasyHandle();
  SpareEasyHandle(const SpareEasyHandle&) = delete;
  SpareEasyHandle& operator=(const SpareEasyHandle&) = delete;

 private:
  friend class TransferHandle;

  // The options that a handle carries from its transfers before, where
  // they can differ from one transfer to the next. A new handle has
  // libcurl's defaults.
  struct Options {
    bool common = false;   // the options every transfer sets alike
    bool onShare = false;  // joined the holder's share of TLS sessions
    std::string url;
    // The generation of the trust store applied, plus one; 0 for none.
    unsigned trustApplied = 0;
    bool sendsContent = false;           // POST with CURLOPT_POSTFIELDS
    const char* customMethod = nullptr;  // CURLOPT_CUSTOMREQUEST
    curl_slist* headers = nullptr;
    long maxAge = -1;  // CURLOPT_MAXAGE_CONN; -1: libcurl's default
    bool freshConnect = false;
  };

  CURL* handle_ = nullptr;
  Options options_;
  RequestHeaderLines headerLines_;
};

// A libcurl easy handle for one transfer, from its start to its end, run
// on a holder of the connection pool, whose kept-alive connections, DNS
// results and shared TLS sessions spare it a new connection or handshake.
//
// The handle is the holder's spare where libcurl allows reuse
// (LibcurlFeatures.h), else a new one. A spare keeps its options: a
// transfer sets only those that differ from the last one's and puts back
// explicitly what that one set and this one does not want (a body, a
// method name, a bound on the connection's idle time), so that nothing of
// an earlier request reaches this one. It joins the holder's share once,
// for a secure transfer, and stays on it. At the end it becomes the
// holder's spare where libcurl allows reuse, and is closed otherwise. A
// kept-alive connection is reused only while it is clean
// (ConnectionSockets).
class TransferHandle {
 public:
  // Throws PlatformException when no handle can be made.
  explicit TransferHandle(ConnectionPool::Holder& holder);
  ~TransferHandle();
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;

  CURL* get() const noexcept { return handle_; }

  // The header lines for `headers` (see RequestHeaderLines::write),
  // written into the holder's buffers; valid until the transfer ends.
  template <typename Headers>
  curl_slist* headerLines(const Headers& headers, bool withCredentials,
                          bool sendsContent) {
    return holder_.spare().headerLines_.write(headers, withCredentials,
                                              sendsContent);
  }

  // Sets up the transfer of `request` with the header lines `headers`,
  // verified against `trust` where it goes over TLS (which then resumes
  // and keeps TLS sessions through the holder's share), ending within
  // `timeLeft`, reporting to `response` and `errorBuffer` (of
  // CURL_ERROR_SIZE). Each must outlive the transfer. Throws
  // PlatformException.
  void configure(const HttpRequest& request, const TrustStore& trust,
                 std::chrono::milliseconds timeLeft, curl_slist* headers,
                 HopResponse& response, char* errorBuffer);

  // Runs the transfer to its end, as curl_easy_perform would, on a clean
  // connection.
  CURLcode perform() noexcept;

  // Closes the connection that the ended transfer used instead of keeping
  // it for the next one.
  void discardConnection() noexcept;

 private:
  using Options = SpareEasyHandle::Options;

  void setOptions(const HttpRequest& request, const TrustStore& trust,
                  std::chrono::milliseconds timeLeft, curl_slist* headers,
                  HopResponse& response, char* errorBuffer);
  // Sets what every transfer sets alike, once for each handle.
  void setCommonOptions();
  void setMethod(const HttpRequest& request, Options& options);
  void setConnectionReuse(const HttpRequest& request, Options& options);
  // Makes the handle the holder's spare, or closes it.
  void handBack() noexcept;

  ConnectionPool::Holder& holder_;
  CURL* handle_ = nullptr;
  bool added_ = false;    // to the holder's multi handle
  bool discard_ = false;  // closed at the end, never kept
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_TRANSFERHANDLE_H_

/*
 * Runs single hops of an HTTP call over libcurl and turns each outcome into a HopResult or an
 * exception. An HttpExchange checks out its connection holder when made; each hop() then
 * configures a transfer on it, performs it, passes the outcome through ThrowIfFailed and only
 * after that reads status, location, content type and body. A redirect's target is reported in the
 * result, not fetched by hop(). Running out of descriptors while connecting is the one failure
 * that hop() itself retries.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <string>

#include "platform/HttpExchange.h"
#include "platform/HttpRequest.h"
#include "platform/HttpUrl.h"
#include "platform/PlatformException.h"
#include "platform/RedirectRules.h"
#include "platform/SendFailure.h"
#include "platform/posix/ConnectionPool.h"
#include "platform/posix/ConnectionReuse.h"
#include "platform/posix/CurlGlobal.h"
#include "platform/posix/CurlTrace.h"
#include "platform/posix/HopResponse.h"
#include "platform/posix/TlsClosure.h"
#include "platform/posix/TransferHandle.h"
#include "platform/posix/TrustStore.h"

namespace varnholt::platform {
namespace {

// The text belongs to the handle, so it is copied; a missing value, such as no Content-Type, gives
// an empty string.
std::string InfoText(CURL* handle, CURLINFO info) {
  char* text = nullptr;
  if (curl_easy_getinfo(handle, info, &text) != CURLE_OK || text == nullptr) {
    return std::string();
  }
  return text;
}

}  // namespace

HttpClient::HttpClient() { EnsureCurlInitialised(); }

HttpClient::~HttpClient() = default;

namespace {

// Throws the failure of a transfer that ended with `result`, if it failed;
// otherwise the whole response has arrived and its body is decoded.
void ThrowIfFailed(CURLcode result, HopResponse& transfer,
                   const char* errorBuffer) {
  // The specific causes go first: a stored exception or an oversized body would otherwise surface
  // as whatever code libcurl ended with.
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    ThrowResponseBodyTooLarge();
  }
  if (result != CURLE_OK) {
    ThrowSendFailure(FailureMessage(result, transfer, errorBuffer));
  }
  if (!transfer.headersComplete) {
    ThrowSendFailure(
        "The connection closed before the end of the response headers");
  }
  if (CutShortByClose(transfer)) {
    ThrowSendFailure(TlsClosureFailure(true));
  }
  if (transfer.decoder) {
    try {
      // Only a PlatformException becomes a send failure; others, such as std::bad_alloc, pass
      // through unchanged.
      transfer.decoder->finish();
    } catch (const PlatformException& reason) {
      ThrowSendFailure(reason);
    }
  }
}

}  // namespace

// One call's connections: its holder, checked out of the pool under the
// trust store that was current when the call began, serves every hop.
struct HttpExchange::Connections {
  // Must stay declared before lease, whose initialiser reads its generation.
  TrustStore trust = TrustStore::Current();
  ConnectionPool::Lease lease = ConnectionPool::CheckOut(trust.generation());
};

HttpExchange::HttpExchange(const HttpHeaders& headers, CallTrace* trace)
    : headers_(headers),
      trace_(trace),
      connections_(std::make_unique<Connections>()) {}

HttpExchange::~HttpExchange() = default;

HopResult HttpExchange::hop(const HttpRequest& request,
                            std::chrono::steady_clock::time_point deadline) {
  ConnectionPool::Holder& connections = *connections_->lease;
  // Allows one retry: a second shortage in the same hop throws instead of looping.
  bool freedDescriptors = false;
  while (true) {
    TransferHandle handle(connections);
    HopResponse transfer;
    transfer.handle = handle.get();
    transfer.overTls = request.url.scheme == "https";
    transfer.sendsOnce = !IsIdempotent(request.method);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The deadline is absolute, so a retry gets only the time left: 10 s allowed and 3 s spent
    // leaves 7 s.
    handle.configure(request, connections_->trust,
                     std::chrono::duration_cast<std::chrono::milliseconds>(
                         deadline - std::chrono::steady_clock::now()),
                     handle.headerLines(headers_, request.withCredentials,
                                        request.content != nullptr),
                     transfer, errorBuffer);

    CurlTrace hopTrace(trace_, handle.get());
    const CURLcode result = handle.perform();
    hopTrace.ended();
    // Comes before the checks that may throw or retry, so a doubtful connection is dropped on
    // those paths too.
    if (transfer.connectionInDoubt) handle.discardConnection();
    // No socket could be opened, so nothing was sent: the pool's idle
    // holders give back their descriptors, and the hop is tried once more.
    if (result == CURLE_COULDNT_CONNECT &&
        connections.sockets().ranOutOfDescriptors()) {
      if (freedDescriptors) {
        ThrowSendFailure("The process has run out of file descriptors");
      }
      ConnectionPool::Release();
      freedDescriptors = true;
      continue;
    }
    ThrowIfFailed(result, transfer, errorBuffer);
    ConnectionReuse::noteAdvertised(request.url, transfer.advertisedTimeout);

    HopResult hop;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &hop.status);
    if (IsFollowedRedirect(hop.status)) {
      // libcurl gives the Location as an absolute URL; without one, location is empty.
      hop.location = InfoText(handle.get(), CURLINFO_REDIRECT_URL);
    }
    hop.contentType = InfoText(handle.get(), CURLINFO_CONTENT_TYPE);
    // ThrowIfFailed has already run finish(), so the body is complete and can be moved out.
    if (transfer.decoder) hop.body = std::move(transfer.decoder->body());
    return hop;
  }
}

}  // namespace varnholt::platform

#ifndef VARNHOLT_PLATFORM_POSIX_HOPRESPONSE_H_
#define VARNHOLT_PLATFORM_POSIX_HOPRESPONSE_H_

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "platform/posix/ContentDecoder.h"
#include "platform/posix/ResponseFraming.h"
#include "platform/posix/TlsClosure.h"

namespace varnholt::platform {

// What libcurl's callbacks saw of one hop's response: its header lines, its
// body (decoded as it arrives) and the requests that went out for it.
// libcurl calls back into C++ through C frames, so a callback never lets an
// exception escape: it records it, stops the transfer, and the exception is
// raised once libcurl has returned.
struct HopResponse {
  CURL* handle = nullptr;
  bool overTls = false;  // an https transfer
  // The Content-Encoding of the latest response, its lines joined by commas.
  std::string contentEncoding;
  // Whether the latest response names a Location.
  bool hasLocation = false;
  // The idle timeout that the latest response's Keep-Alive field names.
  std::optional<std::chrono::seconds> advertisedTimeout;
  // Made when the body's first bytes arrive; empty for a response without
  // a body and for a redirect that is followed, whose body is discarded.
  std::optional<ContentDecoder> decoder;
  curl_off_t announcedLength = -1;  // of the body that decoder receives
  std::exception_ptr error;
  bool bodyTooLarge = false;
  // Whether the header block of the latest response has ended (its empty
  // line arrived). libcurl reports success for a connection that closes
  // after the status line or amid the headers.
  bool headersComplete = false;
  // Whether a header block has begun and whether it has had a field line.
  bool hasStatusLine = false;
  bool hasField = false;
  ResponseFraming framing;
  // Whether the connection of the latest request (over TLS) has ended with
  // close_notify.
  CloseNotifyWatch closeNotify;
  // Whether the framing of the response leaves its connection in doubt: it
  // is closed once the transfer has ended.
  bool connectionInDoubt = false;
  // A POST is never sent twice: libcurl sends a request again on a new
  // connection when a reused one closes before any answer, but the server
  // may have acted on the first.
  bool sendsOnce = false;
  int requestsStarted = 0;
  bool resendRefused = false;
};

// Makes libcurl report the transfers of `handle` (their header lines, body
// and requests) to the HopResponse that WatchResponse names. Set once per
// easy handle: the handle keeps these options. Throws PlatformException.
void ReportToHopResponses(CURL* handle);

// Makes libcurl report the next transfer of `handle`, on which
// ReportToHopResponses was called, to `response`, which must outlive the
// transfer. Throws PlatformException.
void WatchResponse(CURL* handle, HopResponse& response);

// Whether a transfer that libcurl reports complete may have lost the end of
// its body: over TLS, the body ended where the connection did and the
// server did not send close_notify (TlsClosure.h).
bool CutShortByClose(const HopResponse& response) noexcept;

// The reason a transfer failed with `result`: what went wrong where this
// client knows it better than libcurl, libcurl's detailed text where it
// wrote one into `errorBuffer`, its general text for the code otherwise.
std::string FailureMessage(CURLcode result, const HopResponse& response,
                           const char* errorBuffer);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_HOPRESPONSE_H_

#include "platform/posix/HopResponse.h"

#include <optional>
#include <string_view>

#include "platform/HeaderName.h"
#include "platform/HttpClient.h"
#include "platform/PlatformException.h"
#include "platform/RedirectRules.h"
#include "platform/SendFailure.h"
#include "platform/posix/ConnectionReuse.h"
#include "platform/posix/CurlOption.h"
#include "platform/posix/ServerCertificateChecks.h"

namespace varnholt::platform {
namespace {

constexpr char kMayHaveBeenProcessed[] =
    "The connection closed after the request was sent and before any "
    "response arrived: the server may or may not have processed the request";
constexpr char kWhitespaceBeforeFirstField[] =
    "The server sent a response with whitespace between its status line and "
    "its first header field";
constexpr char kMalformedHeader[] =
    "The server sent a response with a malformed header block";
constexpr char kDifferentLengths[] =
    "The server sent a response with two different Content-Length values";

// The body's length as its response announced it (of the coded body), or
// -1.
curl_off_t AnnouncedLength(CURL* handle) noexcept {
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
      CURLE_OK) {
    return -1;
  }
  return length;
}

// Sizes the body buffer from the announced length, so that a large body is
// not copied again and again as it grows, and its largest copy does not
// need twice its memory. Trust is earned: a buffer of at most
// kFirstReservation first, and all that was announced once the body has
// filled that, so that a hostile announcement cannot reserve much more than
// the server has sent.
void ReserveForBody(curl_off_t announced, std::size_t arriving,
                    std::string& body) {
  constexpr std::size_t kFirstReservation = std::size_t{16} << 20;  // 16 MiB
  if (announced <= 0 || body.size() + arriving <= body.capacity()) return;
  const auto whole =
      static_cast<std::size_t>(announced < HttpClient::kMaxResponseBodyBytes
                                   ? announced
                                   : HttpClient::kMaxResponseBodyBytes);
  if (body.capacity() < kFirstReservation) {
    body.reserve(whole < kFirstReservation ? whole : kFirstReservation);
  }
  if (body.size() + arriving > body.capacity()) body.reserve(whole);
}

// Whether the latest response is a redirect that will be followed: libcurl
// makes its redirect URL of any Location that is not blank, but only once
// the transfer has ended.
bool WillBeFollowed(const HopResponse& response) noexcept {
  long status = 0;
  curl_easy_getinfo(response.handle, CURLINFO_RESPONSE_CODE, &status);
  return IsFollowedRedirect(status) && response.hasLocation;
}

// Decodes each piece of the body as it arrives, so that the size limit
// holds for the decoded body and a body that unpacks to a huge one is
// stopped as soon as it passes the limit.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count,
                       void* context) noexcept {
  auto* response = static_cast<HopResponse*>(context);
  const std::size_t length = size * count;
  try {
    if (!response->decoder) {
      if (WillBeFollowed(*response)) return length;
      response->decoder.emplace(
          response->contentEncoding,
          static_cast<std::size_t>(HttpClient::kMaxResponseBodyBytes));
      response->announcedLength = AnnouncedLength(response->handle);
    }
    ReserveForBody(response->announcedLength, length,
                   response->decoder->body());
    if (!response->decoder->append(std::string_view(data, length))) {
      response->bodyTooLarge = true;
      return 0;
    }
  } catch (const PlatformException& reason) {
    response->error = SendFailure(reason);
    return 0;
  } catch (...) {
    response->error = std::current_exception();
    return 0;
  }
  return length;
}

// Judges the framing of a header block that has just ended: a final
// response whose body cannot be delimited ends the transfer (false), and
// one whose connection is in doubt has it closed afterwards.
bool EndHeaderBlock(HopResponse& response) noexcept {
  long status = 0;
  curl_easy_getinfo(response.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return true;  // an interim response; another follows
  const ResponseFraming& framing = response.framing;
  if (framing.lengthsDiffer() && !framing.lengthBesideTransferEncoding()) {
    response.error = SendFailure(PlatformError(kDifferentLengths));
    return false;
  }
  response.connectionInDoubt = framing.lengthBesideTransferEncoding();
  return true;
}

// Called before each request goes out, a resent one included.
int BeforeRequest(void* context, char* /*primaryIp*/, char* /*localIp*/,
                  int /*primaryPort*/, int /*localPort*/) noexcept {
  auto* response = static_cast<HopResponse*>(context);
  if (++response->requestsStarted > 1 && response->sendsOnce) {
    response->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  if (response->overTls) response->closeNotify.follow(response->handle);
  return CURL_PREREQFUNC_OK;
}

// Sees every header line, status lines and the empty line that ends a
// header block included; a 1xx response is followed by another block.
std::size_t NoteHeaderLine(char* data, std::size_t size, std::size_t count,
                           void* context) noexcept {
  auto* response = static_cast<HopResponse*>(context);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    response->headersComplete = true;
    return EndHeaderBlock(*response) ? size * count : 0;
  }
  if (line.substr(0, 5) == "HTTP/") {
    response->headersComplete = false;
    response->contentEncoding.clear();
    response->hasLocation = false;
    response->advertisedTimeout.reset();
    response->hasStatusLine = true;
    response->hasField = false;
    response->framing.restart();
  } else if (!response->headersComplete) {  // not a trailer of a chunked body
    // A line that starts with whitespace continues the field before it.
    if (line[0] == ' ' || line[0] == '\t') return size * count;
    response->hasField = true;
    const std::optional<HeaderField> field = HeaderLineField(line);
    if (!field) return size * count;
    try {
      if (!field->value.empty() &&
          SameHeaderName(field->name, "Content-Encoding")) {
        if (!response->contentEncoding.empty()) {
          response->contentEncoding += ", ";
        }
        response->contentEncoding.append(field->value);
      }
      response->framing.note(*field);
    } catch (...) {
      response->error = std::current_exception();
      return 0;
    }
    if (!field->value.empty() && SameHeaderName(field->name, "Location")) {
      response->hasLocation = true;
    }
    if (SameHeaderName(field->name, "Keep-Alive")) {
      response->advertisedTimeout = AdvertisedTimeout(field->value);
    }
  }
  return size * count;
}

}  // namespace

void ReportToHopResponses(CURL* handle) {
  SetOption(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
  SetOption(handle, CURLOPT_HEADERFUNCTION, &NoteHeaderLine);
  SetOption(handle, CURLOPT_PREREQFUNCTION, &BeforeRequest);
}

void WatchResponse(CURL* handle, HopResponse& response) {
  response.handle = handle;
  SetOption(handle, CURLOPT_WRITEDATA, &response);
  SetOption(handle, CURLOPT_HEADERDATA, &response);
  SetOption(handle, CURLOPT_PREREQDATA, &response);
}

bool CutShortByClose(const HopResponse& response) noexcept {
  if (!response.overTls || response.closeNotify.closeNotifyReceived()) {
    return false;
  }
  long status = 0;
  curl_easy_getinfo(response.handle, CURLINFO_RESPONSE_CODE, &status);
  return response.framing.bodyEndsAtClose(status);
}

std::string FailureMessage(CURLcode result, const HopResponse& response,
                           const char* errorBuffer) {
  if (response.resendRefused) return kMayHaveBeenProcessed;
  // Every option was accepted when it was set, so libcurl's "bad argument"
  // comes from what the server sent: libcurl 7.88 refuses a line that
  // starts with whitespace where no field precedes it to continue.
  if (result == CURLE_BAD_FUNCTION_ARGUMENT) {
    return response.hasStatusLine && !response.hasField
               ? kWhitespaceBeforeFirstField
               : kMalformedHeader;
  }
  // Over TLS, a read error is a connection that ended without close_notify
  // (libcurl 8) or broke off; libcurl 7.88 reports such an end as a
  // framed body cut short or as no response at all.
  if (response.overTls &&
      (result == CURLE_RECV_ERROR ||
       ((result == CURLE_PARTIAL_FILE || result == CURLE_GOT_NOTHING) &&
        !response.closeNotify.closeNotifyReceived()))) {
    return TlsClosureFailure(response.hasStatusLine);
  }
  if (result == CURLE_PEER_FAILED_VERIFICATION) {
    long verifyResult = 0;
    curl_easy_getinfo(response.handle, CURLINFO_SSL_VERIFYRESULT,
                      &verifyResult);
    std::string refusal = ServerCertificateRefusal(verifyResult);
    if (!refusal.empty()) return refusal;
  }
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(result);
}

}  // namespace varnholt::platform

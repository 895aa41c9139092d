#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "platform/HeaderName.h"
#include "platform/PlatformException.h"
#include "platform/RedirectRules.h"
#include "platform/Utf8.h"
#include "platform/posix/ConnectionPool.h"
#include "platform/posix/ContentDecoder.h"
#include "platform/posix/CurlGlobal.h"
#include "platform/posix/ResponseFraming.h"
#include "platform/posix/TransferHandle.h"
#include "platform/posix/TrustStore.h"
#include "platform/posix/Url.h"

namespace varnholt::platform {
namespace {

constexpr char kJsonContentType[] = "application/json; charset=utf-8";
constexpr char kAcceptEncoding[] = "Accept-Encoding: gzip, deflate, br, zstd";
constexpr char kSendFailure[] = "An error occurred while sending the request.";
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

struct HeaderListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl_slist_free_all(list);
  }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// A request as it goes on the wire; a redirect turns one into the next.
struct Request {
  HttpUrl url;
  HttpMethod method = HttpMethod::kGet;
  const std::string* content = nullptr;  // nullptr: a method without content
  bool withCredentials = true;           // Authorization and Cookie are sent
};

// What one transfer leaves behind. libcurl calls back into C++ through C
// frames, so a callback never lets an exception escape: it records it, stops
// the transfer, and the exception is raised once libcurl has returned.
struct Transfer {
  CURL* handle = nullptr;
  // The Content-Encoding of the latest response, its lines joined by commas.
  std::string contentEncoding;
  // Whether the latest response names a Location.
  bool hasLocation = false;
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
bool WillBeFollowed(const Transfer& transfer) noexcept {
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  return IsFollowedRedirect(status) && transfer.hasLocation;
}

// A failure of the transfer, with `reason` as its cause.
std::exception_ptr SendFailure(const PlatformException& reason) noexcept {
  try {
    return std::make_exception_ptr(
        PlatformException(UnicodeString::fromValidUtf8(kSendFailure), reason));
  } catch (...) {
    return std::current_exception();
  }
}

// Decodes each piece of the body as it arrives, so that the size limit
// holds for the decoded body and a body that unpacks to a huge one is
// stopped as soon as it passes the limit.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count,
                       void* context) noexcept {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  try {
    if (!transfer->decoder) {
      if (WillBeFollowed(*transfer)) return length;
      transfer->decoder.emplace(
          transfer->contentEncoding,
          static_cast<std::size_t>(HttpClient::kMaxResponseBodyBytes));
      transfer->announcedLength = AnnouncedLength(transfer->handle);
    }
    ReserveForBody(transfer->announcedLength, length,
                   transfer->decoder->body());
    if (!transfer->decoder->append(std::string_view(data, length))) {
      transfer->bodyTooLarge = true;
      return 0;
    }
  } catch (const PlatformException& reason) {
    transfer->error = SendFailure(reason);
    return 0;
  } catch (...) {
    transfer->error = std::current_exception();
    return 0;
  }
  return length;
}

// Judges the framing of a header block that has just ended: a final
// response whose body cannot be delimited ends the transfer (false), and
// one whose connection is in doubt has it closed afterwards.
bool EndHeaderBlock(Transfer& transfer) noexcept {
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return true;  // an interim response; another follows
  const ResponseFraming& framing = transfer.framing;
  if (framing.lengthsDiffer() && !framing.lengthBesideTransferEncoding()) {
    transfer.error = SendFailure(PlatformError(kDifferentLengths));
    return false;
  }
  transfer.connectionInDoubt = framing.lengthBesideTransferEncoding();
  return true;
}

// Called before each request goes out, a resent one included.
int BeforeRequest(void* context, char* /*primaryIp*/, char* /*localIp*/,
                  int /*primaryPort*/, int /*localPort*/) noexcept {
  auto* transfer = static_cast<Transfer*>(context);
  if (++transfer->requestsStarted > 1 && transfer->sendsOnce) {
    transfer->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

// Sees every header line, status lines and the empty line that ends a
// header block included; a 1xx response is followed by another block.
std::size_t NoteHeaderLine(char* data, std::size_t size, std::size_t count,
                           void* context) noexcept {
  auto* transfer = static_cast<Transfer*>(context);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    transfer->headersComplete = true;
    return EndHeaderBlock(*transfer) ? size * count : 0;
  }
  if (line.substr(0, 5) == "HTTP/") {
    transfer->headersComplete = false;
    transfer->contentEncoding.clear();
    transfer->hasLocation = false;
    transfer->hasStatusLine = true;
    transfer->hasField = false;
    transfer->framing.restart();
  } else if (!transfer->headersComplete) {  // not a trailer of a chunked body
    // A line that starts with whitespace continues the field before it.
    if (line[0] == ' ' || line[0] == '\t') return size * count;
    transfer->hasField = true;
    const auto coding = HeaderLineValue(line, "Content-Encoding");
    const auto location = HeaderLineValue(line, "Location");
    try {
      if (coding && !coding->empty()) {
        if (!transfer->contentEncoding.empty()) {
          transfer->contentEncoding += ", ";
        }
        transfer->contentEncoding.append(*coding);
      }
      transfer->framing.note(line);
    } catch (...) {
      transfer->error = std::current_exception();
      return 0;
    }
    if (location && !location->empty()) transfer->hasLocation = true;
  }
  return size * count;
}

template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode result = curl_easy_setopt(handle, option, value);
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl refused an option: ") +
                        curl_easy_strerror(result));
  }
}

void Append(HeaderList& list, const std::string& line) {
  curl_slist* extended = curl_slist_append(list.get(), line.c_str());
  if (extended == nullptr) throw std::bad_alloc();
  if (!list) list.reset(extended);
}

template <typename Headers>
HeaderList BuildHeaderList(const Headers& headers, const Request& request) {
  HeaderList list;
  bool hasContentType = false;
  bool hasExpect = false;
  bool hasAcceptEncoding = false;
  for (const auto& header : headers) {
    if (!request.withCredentials && IsCredentialHeader(header.name)) {
      continue;
    }
    hasContentType =
        hasContentType || SameHeaderName(header.name, "Content-Type");
    hasExpect = hasExpect || SameHeaderName(header.name, "Expect");
    hasAcceptEncoding =
        hasAcceptEncoding || SameHeaderName(header.name, "Accept-Encoding");
    // libcurl drops a "Name:" line; "Name;" is how it sends an empty value.
    Append(list, header.value.empty() ? header.name + ";"
                                      : header.name + ": " + header.value);
  }
  // The codings that ContentDecoder undoes, unless the caller names its own.
  // A header of ours rather than CURLOPT_ACCEPT_ENCODING, which makes
  // libcurl do more work on every transfer for a decoding it does not do.
  if (!hasAcceptEncoding) Append(list, kAcceptEncoding);
  if (request.content != nullptr) {
    if (!hasContentType) {
      Append(list, std::string("Content-Type: ") + kJsonContentType);
    }
    // No "Expect: 100-continue" round trip before a large body.
    if (!hasExpect) Append(list, "Expect:");
  }
  return list;
}

[[noreturn]] void ThrowSendFailure(std::string reason) {
  throw PlatformException(UnicodeString::fromValidUtf8(kSendFailure),
                          PlatformError(std::move(reason)));
}

// The message of a failed transfer: what went wrong where this client knows
// it better than libcurl, libcurl's detailed text where it wrote one, its
// general text for the code otherwise.
std::string FailureMessage(CURLcode result, const Transfer& transfer,
                           const char* errorBuffer) {
  if (transfer.resendRefused) return kMayHaveBeenProcessed;
  // Every option was accepted when it was set, so libcurl's "bad argument"
  // comes from what the server sent: libcurl 7.88 refuses a line that
  // starts with whitespace where no field precedes it to continue.
  if (result == CURLE_BAD_FUNCTION_ARGUMENT) {
    return transfer.hasStatusLine && !transfer.hasField
               ? kWhitespaceBeforeFirstField
               : kMalformedHeader;
  }
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(result);
}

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

// Sets the options of one hop on a fresh handle.
void ConfigureHop(CURL* curl, const Request& request, const TrustStore& trust,
                  std::chrono::milliseconds timeLeft, const curl_slist* headers,
                  Transfer& transfer, char* errorBuffer) {
  SetOption(curl, CURLOPT_URL, request.url.text.c_str());
  SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetOption(curl, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(curl, CURLOPT_NOSIGNAL, 1L);
  SetOption(curl, CURLOPT_HTTP_VERSION,
            static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(curl, CURLOPT_SSLVERSION,
            static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
  SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.url.scheme == "https") trust.applyTo(curl);
  // ContentDecoder decodes the body, as libcurl does not notice a
  // compressed stream that ends early (the header list advertises what it
  // undoes).
  SetOption(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  SetOption(curl, CURLOPT_TIMEOUT_MS,
            static_cast<long>(timeLeft.count() > 0 ? timeLeft.count() : 1));
  SetOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  SetOption(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  SetOption(curl, CURLOPT_WRITEDATA, &transfer);
  SetOption(curl, CURLOPT_HEADERFUNCTION, &NoteHeaderLine);
  SetOption(curl, CURLOPT_HEADERDATA, &transfer);
  SetOption(curl, CURLOPT_PREREQFUNCTION, &BeforeRequest);
  SetOption(curl, CURLOPT_PREREQDATA, &transfer);
  SetOption(curl, CURLOPT_MAXFILESIZE_LARGE,
            static_cast<curl_off_t>(HttpClient::kMaxResponseBodyBytes));
  if (request.content != nullptr) {
    SetOption(curl, CURLOPT_POST, 1L);
    SetOption(curl, CURLOPT_POSTFIELDS, request.content->data());
    SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE,
              static_cast<curl_off_t>(request.content->size()));
  } else {
    SetOption(curl, CURLOPT_HTTPGET, 1L);
  }
  // libcurl names POST and GET by the options above; any other method by
  // its name, on the same framing.
  if (request.method != HttpMethod::kPost &&
      request.method != HttpMethod::kGet) {
    SetOption(curl, CURLOPT_CUSTOMREQUEST, MethodName(request.method));
  }
  SetOption(curl, CURLOPT_HTTPHEADER, headers);
}

// The request that a redirect asks for (see RedirectRules).
Request Redirected(Request request, long status, const std::string& location) {
  HttpUrl next;
  try {
    next = ParseHttpUrl(DecodeUtf8(location));
  } catch (const PlatformException& refused) {
    ThrowRefusedRedirect(refused);
  }
  const RedirectStep step =
      NextRedirectStep(status, request.method,
                       {request.url.scheme, request.url.host, request.url.port},
                       {next.scheme, next.host, next.port});
  if (step.leavesOrigin) request.withCredentials = false;
  request.method = step.method;
  if (!step.keepsContent) request.content = nullptr;
  request.url = std::move(next);
  return request;
}

}  // namespace

HttpResponse HttpClient::send(HttpMethod method, const UnicodeString& url,
                              const UnicodeString* content) {
  Request request;
  request.url = ParseHttpUrl(url);
  request.method = method;
  request.content = content == nullptr ? nullptr : &content->utf8();

  const TrustStore trust = TrustStore::Current();
  const auto deadline =
      std::chrono::steady_clock::now() + HttpClient::timeLimit();

  // One holder of connections serves the whole exchange. Redirects are
  // followed here rather than by libcurl, which cannot refuse a step down
  // from https to http in the middle of a chain.
  const ConnectionPool::Lease connections =
      ConnectionPool::CheckOut(trust.generation());
  for (int redirects = 0;; ++redirects) {
    TransferHandle handle(*connections);
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.sendsOnce = !IsIdempotent(request.method);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const HeaderList headerList = BuildHeaderList(headers_, request);
    ConfigureHop(handle.get(), request, trust,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     deadline - std::chrono::steady_clock::now()),
                 headerList.get(), transfer, errorBuffer);

    const CURLcode result = handle.perform();
    if (transfer.connectionInDoubt) handle.discardConnection();
    if (transfer.error) std::rethrow_exception(transfer.error);
    if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      ThrowSendFailure("The response body exceeds the limit of " +
                       std::to_string(kMaxResponseBodyBytes) + " bytes");
    }
    if (result != CURLE_OK)
      ThrowSendFailure(FailureMessage(result, transfer, errorBuffer));
    if (!transfer.headersComplete) {
      ThrowSendFailure(
          "The connection closed before the end of the response headers");
    }
    if (transfer.decoder) {
      try {
        transfer.decoder->finish();
      } catch (const PlatformException& reason) {
        throw PlatformException(UnicodeString::fromValidUtf8(kSendFailure),
                                reason);
      }
    }

    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    const std::string location = InfoText(handle.get(), CURLINFO_REDIRECT_URL);
    if (!IsFollowedRedirect(status) || location.empty()) {
      return HttpResponse(static_cast<int>(status),
                          transfer.decoder ? std::move(transfer.decoder->body())
                                           : std::string(),
                          InfoText(handle.get(), CURLINFO_CONTENT_TYPE));
    }
    if (redirects == kMaxRedirects) {
      ThrowTooManyRedirects();
    }
    request = Redirected(std::move(request), status, location);
  }
}

}  // namespace varnholt::platform

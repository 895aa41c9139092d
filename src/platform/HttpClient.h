#ifndef VARNHOLT_PLATFORM_HTTPCLIENT_H_
#define VARNHOLT_PLATFORM_HTTPCLIENT_H_

#include <chrono>
#include <string>
#include <utility>

#include "platform/HttpMethod.h"
#include "platform/HttpRequest.h"
#include "platform/HttpResponse.h"
#include "platform/UnicodeString.h"
#include "platform/UnicodeText.h"

namespace varnholt::platform {

class CallTrace;

// The HTTP client of the platform layer. One client serves one request:
// headers added to it apply to that request only. Every operation
// reports failure by throwing PlatformException.
//
// Its defaults: http and https only; TLS 1.2 or newer with the peer's
// certificate and host name verified against the system trust store (on
// POSIX systems, SSL_CERT_FILE / SSL_CERT_DIR where set); redirects
// followed by the rules of RedirectRules.h; one time limit for the whole
// exchange; the system's proxies (on POSIX systems, from the environment);
// HTTP/1.1; no cookies kept; compressed bodies decoded; at most
// kMaxResponseBodyBytes of (decoded) body; "User-Agent: Varnholt/VERSION"
// unless a header of that name is added.
class HttpClient {
 public:
  // The time limit of a whole exchange, redirects included.
  static constexpr std::chrono::milliseconds kTimeLimit{100000};
  // The largest response body the client buffers.
  static constexpr long long kMaxResponseBodyBytes = 2147483647;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Adds a request header. Refuses a name that is not an HTTP token and a
  // value holding CR, LF or NUL. A header replaces the client's own header
  // of the same name.
  void addHeader(UnicodeString name, UnicodeString value);

  // Makes the client write what goes on the wire to `trace`, which must
  // outlive it (CallTrace.h); without one it writes nothing.
  void traceTo(CallTrace& trace) noexcept { trace_ = &trace; }

  // Sends the request and blocks until the whole response has arrived,
  // following redirects. `content` goes with a method that sends content
  // (SendsContent), as UTF-8 with the media type "application/json" unless
  // a Content-Type header names another; nullptr sends it empty. A method
  // without content sends none.
  HttpResponse send(HttpMethod method, const UnicodeString& url,
                    const UnicodeText* content);

  // The time limit of every exchange that starts afterwards, process-wide;
  // kTimeLimit unless changed. Not part of the library's interface: it
  // lets tests of slow and silent servers finish in seconds.
  static void setTimeLimitForTesting(std::chrono::milliseconds limit) noexcept;

  // The time limit of an exchange that starts now.
  static std::chrono::milliseconds timeLimit() noexcept;

 private:
  HttpHeaders headers_;
  CallTrace* trace_ = nullptr;  // nullptr: no trace
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPCLIENT_H_

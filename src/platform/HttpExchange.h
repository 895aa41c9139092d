#ifndef VARNHOLT_PLATFORM_HTTPEXCHANGE_H_
#define VARNHOLT_PLATFORM_HTTPEXCHANGE_H_

#include <chrono>
#include <memory>
#include <string>

#include "platform/HttpRequest.h"

namespace varnholt::platform {

class CallTrace;

// What one hop of an exchange brought back: a final response, or a redirect
// that the exchange may follow.
struct HopResult {
  long status = 0;
  std::string location;     // a redirect's target as an absolute URL, or
                            // empty
  std::string contentType;  // the response's Content-Type, or empty
  std::string body;         // the body, its content coding undone
};

// The back end's part of one exchange, defined by each back end: made for
// one call, it sends the call's hops one after another, over connections it
// may keep for the whole call. HttpClient::send follows the redirects.
class HttpExchange {
 public:
  // Each hop writes what its client tells to `trace` (CallTrace.h), unless
  // that is nullptr.
  HttpExchange(const HttpHeaders& headers, CallTrace* trace);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Sends one request and blocks until its whole response has arrived, by
  // `deadline` at the latest. The request's content goes as it is, with
  // kJsonContentType unless the headers name a type; the body is limited to
  // HttpClient::kMaxResponseBodyBytes. Failures are PlatformException.
  HopResult hop(const HttpRequest& request,
                std::chrono::steady_clock::time_point deadline);

 private:
  const HttpHeaders& headers_;
  CallTrace* trace_;
  struct Connections;  // what a back end keeps for one call, if anything
  std::unique_ptr<Connections> connections_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPEXCHANGE_H_

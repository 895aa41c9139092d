#ifndef VARNHOLT_PLATFORM_POSIX_TLSCLOSURE_H_
#define VARNHOLT_PLATFORM_POSIX_TLSCLOSURE_H_

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <string>

namespace varnholt::platform {

// How a TLS connection must end (RFC 9112, 9.8). A response whose body
// ends where the connection does (neither Content-Length nor chunked
// coding) is complete only if the server closed TLS with a close_notify
// alert: a bare TCP close may be an attacker's, cutting the body short. A
// body framed by length or chunks is complete when its last byte has
// arrived, and libcurl reads no further, so how the server then closes
// does not matter.
//
// libcurl 8 fails a transfer whose connection ends without close_notify
// with a read error. libcurl 7.88 takes such an end for the end of the
// stream (its BIO does not report the end of file to OpenSSL, which
// therefore cannot tell it from an orderly one), so the client learns from
// OpenSSL itself whether close_notify arrived: an info callback on each
// connection's context sees the alert as it is read, on the thread that
// runs the transfer, and notes it for the connection that the thread's
// transfer follows. This works alike on both versions. Nothing is stored
// in OpenSSL's objects, so nothing of this library stays registered with
// OpenSSL once the library is unloaded.
class CloseNotifyWatch {
 public:
  // Makes every connection of `context` record whether its server sent
  // close_notify. For libcurl's CURLOPT_SSL_CTX_FUNCTION.
  static void Install(SSL_CTX* context) noexcept;

  // Follows the connection that the running transfer on `handle` uses:
  // called while the transfer runs, once it has its connection and before
  // it sends the request (from CURLOPT_PREREQFUNCTION). Does nothing where
  // libcurl does not run on OpenSSL or the context was not prepared by Install.
  void follow(CURL* handle) noexcept;

  // Whether the connection followed has received close_notify; true where
  // none could be followed, as nothing is known against it then. Asked on
  // the thread that ran the transfer, once it has ended.
  bool closeNotifyReceived() const noexcept;

 private:
  const SSL* followed_ = nullptr;
};

// The reason, in the caller's terms, why a response over TLS may be
// incomplete: the server ended the connection without close_notify, or
// broke it off (a reset, a fatal alert), after the response began
// (`responseBegan`: its status line arrived) or before.
std::string TlsClosureFailure(bool responseBegan);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_TLSCLOSURE_H_

/*
 * Makes GET or POST calls through a Poco session that each thread keeps for the origin it used
 * last, plain or TLS by the URL's scheme. A caller borrows the session when it is built; each
 * call() then builds a new request, sends it, reads the whole answer and passes status and size to
 * CheckAnswer. Sessions are per thread, but the TLS contexts behind them are shared by the process
 * under a mutex. A caller must stay on its thread and not be used after that thread has moved on
 * to another origin.
 */
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/StreamCopier.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "PeerCallers.h"
#include "UrlParts.h"

namespace varnholt_bench {
namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";

// One client context per trust bundle and host for the whole process. Poco's
// own name check (extended verification) accepts a certificate for any
// name or address that the host resolves to as well: "localhost" passes
// with a certificate for 127.0.0.1 only. So each context also has OpenSSL
// check the host's name or address during the handshake, as a careful Poco
// user sets it. A certificate that fails verification is rejected, never
// asked about.
Poco::Net::Context::Ptr ContextFor(const std::string& caBundle,
                                   const std::string& host) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, Poco::Net::Context::Ptr>
      contexts;
  const std::lock_guard<std::mutex> lock(mutex);
  // The host is part of the key because the expected name is stored in the context itself: two
  // hosts with the same bundle need two contexts.
  Poco::Net::Context::Ptr& context = contexts[{caBundle, host}];
  if (context.isNull()) {
    Poco::Net::initializeSSL();
    context = new Poco::Net::Context(
        Poco::Net::Context::TLS_CLIENT_USE, "", "", caBundle,
        Poco::Net::Context::VERIFY_RELAXED, 9, false);
    // These parameters still belong to the SSL_CTX, so they are not freed here; connections made
    // from the context later inherit them.
    X509_VERIFY_PARAM* const parameters =
        SSL_CTX_get0_param(context->sslContext());
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), 0) != 1) {
      throw std::runtime_error("Poco: cannot check the name " + host);
    }
    // The manager takes ownership of the handler, which Poco consults when a certificate fails
    // verification; it is registered before any session uses the new context.
    Poco::Net::SSLManager::instance().initializeClient(
        nullptr, new Poco::Net::RejectCertificateHandler(false), context);
  }
  return context;
}

struct ThreadSession {
  std::string origin;
  std::unique_ptr<Poco::Net::HTTPClientSession> session;
};

thread_local ThreadSession _thread;

Poco::Net::HTTPClientSession& SessionFor(const UrlParts& url,
                                         const ExchangeCase& exchange) {
  if (_thread.session && _thread.origin == url.origin()) {
    return *_thread.session;
  }
  const auto port = static_cast<Poco::UInt16>(url.port);
  std::unique_ptr<Poco::Net::HTTPClientSession> session;
  if (url.https) {
    session = std::make_unique<Poco::Net::HTTPSClientSession>(
        url.host, port, ContextFor(exchange.caBundle, url.host));
  } else {
    session = std::make_unique<Poco::Net::HTTPClientSession>(url.host, port);
  }
  session->setKeepAlive(true);
  // The old session is destroyed here, after the new one has been built, so a failure while
  // building leaves the thread's earlier session in place.
  _thread.session = std::move(session);
  _thread.origin = url.origin();
  return *_thread.session;
}

class PocoCaller : public Caller {
 public:
  explicit PocoCaller(const ExchangeCase& exchange)
      : exchange_(exchange),
        url_(SplitUrl(exchange.url)),
        session_(SessionFor(url_, exchange)),
        post_(exchange.method == "POST") {}

  void call() override {
    std::string body;
    int status = 0;
    try {
      Poco::Net::HTTPRequest request(post_ ? Poco::Net::HTTPRequest::HTTP_POST
                                           : Poco::Net::HTTPRequest::HTTP_GET,
                                     url_.target,
                                     Poco::Net::HTTPMessage::HTTP_1_1);
      request.setKeepAlive(true);
      if (post_) {
        request.setContentType(kJsonType);
        // The length must be set before sendRequest, which writes the headers and returns a stream
        // for the body.
        request.setContentLength(
            static_cast<std::streamsize>(exchange_.body.size()));
        session_.sendRequest(request) << exchange_.body;
      } else {
        session_.sendRequest(request);
      }
      Poco::Net::HTTPResponse response;
      std::istream& in = session_.receiveResponse(response);
      // The body is read to its end so that the kept-alive connection is ready for the next
      // request.
      Poco::StreamCopier::copyToString(in, body);
      status = response.getStatus();
    } catch (const Poco::Exception& failure) {
      throw std::runtime_error("Poco: " + exchange_.url + ": " +
                               failure.displayText());
    }
    // Outside the try block, since the exchange is complete by now and only the answer is judged.
    CheckAnswer("Poco", exchange_, exchange_.url, status, body.size());
  }

 private:
  const ExchangeCase& exchange_;
  const UrlParts url_;
  Poco::Net::HTTPClientSession& session_;
  const bool post_;
};

}  // namespace

std::unique_ptr<Caller> MakePocoCaller(const ExchangeCase& exchange) {
  return std::make_unique<PocoCaller>(exchange);
}

}  // namespace varnholt_bench

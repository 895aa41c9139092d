/*
 * Makes GET or POST calls through a cpp-httplib client that each thread keeps for the origin it
 * used last. A caller fetches that client once, when it is built, and call() turns a failed result
 * into an exception or passes status and body size to CheckAnswer. Since the client is
 * thread-local and only borrowed, a caller must stay on the thread that built it.
 */
#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "PeerCallers.h"
#include "UrlParts.h"

namespace varnholt_bench {
namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";

// The thread's client and the origin it was made for.
struct ThreadClient {
  std::string origin;
  std::unique_ptr<httplib::Client> client;
};

thread_local ThreadClient _thread;

httplib::Client& ClientFor(const UrlParts& url, const ExchangeCase& exchange) {
  if (_thread.client && _thread.origin == url.origin()) return *_thread.client;
  auto client = std::make_unique<httplib::Client>(url.origin());
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  if (url.https) {
    client->set_ca_cert_path(exchange.caBundle.c_str());
    client->enable_server_certificate_verification(true);
  }
  // Stored only once fully configured. This destroys the client of the previous origin, so callers
  // that still refer to that one must not be used again.
  _thread.client = std::move(client);
  _thread.origin = url.origin();
  return *_thread.client;
}

class HttplibCaller : public Caller {
 public:
  explicit HttplibCaller(const ExchangeCase& exchange)
      : exchange_(exchange),
        url_(SplitUrl(exchange.url)),
        client_(ClientFor(url_, exchange)) {}

  void call() override {
    const httplib::Result result =
        exchange_.method == "POST"
            ? client_.Post(url_.target.c_str(), exchange_.body, kJsonType)
            : client_.Get(url_.target.c_str());
    if (!result) {
      std::string failure = "cpp-httplib: " + exchange_.url + ": " +
                            httplib::to_string(result.error());
      // OpenSSL's reason is added only when it names an error; with X509_V_OK its text would say
      // nothing about the cause.
      if (result.error() == httplib::Error::SSLServerVerification &&
          client_.get_openssl_verify_result() != X509_V_OK) {
        failure +=
            std::string(" (") +
            X509_verify_cert_error_string(client_.get_openssl_verify_result()) +
            ")";
      }
      throw std::runtime_error(failure);
    }
    CheckAnswer("cpp-httplib", exchange_, exchange_.url, result->status,
                result->body.size());
  }

 private:
  const ExchangeCase& exchange_;
  const UrlParts url_;
  httplib::Client& client_;
};

}  // namespace

std::unique_ptr<Caller> MakeHttplibCaller(const ExchangeCase& exchange) {
  return std::make_unique<HttplibCaller>(exchange);
}

}  // namespace varnholt_bench

/*
 * Sends one prepared HTTP request again and again over a blocking connection that the calling
 * thread keeps open between calls. A caller splits the URL, borrows the thread's connection for
 * that origin and builds its request once; call() then passes the request to exchange(), which
 * connects when needed, and hands the answer to CheckAnswer. Connections belong to their thread,
 * while the TLS contexts are shared by the process under a mutex. A caller must run on the thread
 * that built it, and before that thread asks for another origin, which replaces the connection.
 */
#include <openssl/ssl.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "PeerCallers.h"
#include "UrlParts.h"

namespace varnholt_bench {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Tcp = asio::ip::tcp;

constexpr char kJsonType[] = "application/json; charset=utf-8";

// One TLS client context per trust bundle for the whole process, verifying
// the peer.
asio::ssl::context& ContextFor(const std::string& caBundle) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<asio::ssl::context>> contexts;
  // The lock covers both the lookup and the first setup, so two threads cannot load the same
  // bundle at once. Entries are never removed, which keeps the returned reference valid after the
  // lock is released.
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<asio::ssl::context>& context = contexts[caBundle];
  if (!context) {
    context =
        std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    context->load_verify_file(caBundle);
    context->set_verify_mode(asio::ssl::verify_peer);
  }
  return *context;
}

// A thread's connection to one origin: plain, or TLS over the socket.
class Connection {
 public:
  Connection(const UrlParts& url, const ExchangeCase& exchange)
      : url_(url), caBundle_(exchange.caBundle) {}

  // Writes the request and reads the answer, connecting first where there
  // is no open connection.
  void exchange(const http::request<http::string_body>& request,
                http::response<http::string_body>& response) {
    if (!open_) connect();
    if (secure_) {
      http::write(*secure_, request);
      http::read(*secure_, buffer_, response);
    } else {
      http::write(socket_, request);
      http::read(socket_, buffer_, response);
    }
    // An answer that ends the connection, such as one with "Connection: close", leaves nothing to
    // reuse, so the next exchange connects again.
    if (!response.keep_alive()) close();
  }

  void close() {
    // The TLS stream refers to socket_, so it goes first. Bytes left in buffer_ belong to the old
    // connection and would corrupt the next answer if kept.
    secure_.reset();
    boost::system::error_code ignored;
    socket_.close(ignored);
    buffer_.clear();
    open_ = false;
  }

 private:
  void connect() {
    Tcp::resolver resolver(io_);
    asio::connect(socket_,
                  resolver.resolve(url_.host, std::to_string(url_.port)));
    socket_.set_option(Tcp::no_delay(true));
    if (url_.https) {
      secure_.emplace(socket_, ContextFor(caBundle_));
      secure_->set_verify_mode(asio::ssl::verify_peer);
      secure_->set_verify_callback(
          asio::ssl::host_name_verification(url_.host));
      boost::system::error_code notAnAddress;
      asio::ip::make_address(url_.host, notAnAddress);
      if (notAnAddress && SSL_set_tlsext_host_name(secure_->native_handle(),
                                                   url_.host.c_str()) != 1) {
        throw std::runtime_error("cannot set the TLS server name");
      }
      secure_->handshake(asio::ssl::stream_base::client);
    }
    // Set last, so that a failed connect or handshake does not count as open.
    open_ = true;
  }

  const UrlParts url_;
  const std::string caBundle_;
  asio::io_context io_;
  Tcp::socket socket_{io_};
  // Declared after socket_, and so destroyed before it, because the stream holds only a reference
  // to it.
  std::optional<asio::ssl::stream<Tcp::socket&>> secure_;
  boost::beast::flat_buffer buffer_;
  bool open_ = false;
};

struct ThreadConnection {
  std::string origin;
  std::unique_ptr<Connection> connection;
};

thread_local ThreadConnection _thread;

Connection& ConnectionFor(const UrlParts& url, const ExchangeCase& exchange) {
  if (!_thread.connection || _thread.origin != url.origin()) {
    _thread.connection = std::make_unique<Connection>(url, exchange);
    _thread.origin = url.origin();
  }
  return *_thread.connection;
}

class BeastCaller : public Caller {
 public:
  explicit BeastCaller(const ExchangeCase& exchange)
      : exchange_(exchange),
        url_(SplitUrl(exchange.url)),
        connection_(ConnectionFor(url_, exchange)) {
    const bool post = exchange.method == "POST";
    request_.method(post ? http::verb::post : http::verb::get);
    request_.target(url_.target);
    request_.version(11);
    request_.set(http::field::host,
                 url_.host + ":" + std::to_string(url_.port));
    if (post) {
      request_.set(http::field::content_type, kJsonType);
      request_.body() = exchange.body;
    }
    // Derives Content-Length from the body, so it must come after the body is set.
    request_.prepare_payload();
  }

  void call() override {
    http::response<http::string_body> response;
    try {
      connection_.exchange(request_, response);
    } catch (const boost::system::system_error& failure) {
      // After a failed write or read the connection may be in the middle of a message; closing it
      // makes the next call start on a new one.
      connection_.close();
      throw std::runtime_error("Beast: " + exchange_.url + ": " +
                               failure.what());
    }
    CheckAnswer("Beast", exchange_, exchange_.url, response.result_int(),
                response.body().size());
  }

 private:
  // Held by reference: the case must outlive the caller.
  const ExchangeCase& exchange_;
  const UrlParts url_;
  Connection& connection_;
  http::request<http::string_body> request_;
};

}  // namespace

std::unique_ptr<Caller> MakeBeastCaller(const ExchangeCase& exchange) {
  return std::make_unique<BeastCaller>(exchange);
}

}  // namespace varnholt_bench

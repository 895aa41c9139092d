/*
 * Serves a fixed reply over TLS: the constructor loads the certificate and key into one context
 * and then starts the base class, which hands connections to serveConnection(). Each connection
 * gets its own SSL object from that context, so the context must outlive the serving.
 */
#include "TlsReplyServer.h"

#include <sys/socket.h>

#include <stdexcept>

namespace varnholt_test {

TlsReplyServer::TlsReplyServer(const TestPki& pki, std::string reply,
                               Ending ending)
    : context_(SSL_CTX_new(TLS_server_method())),
      reply_(std::move(reply)),
      ending_(ending) {
  if (context_ == nullptr ||
      SSL_CTX_use_certificate_chain_file(context_,
                                         pki.file("server.crt").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, pki.file("server.key").c_str(),
                                  SSL_FILETYPE_PEM) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed here;
    // SSL_CTX_free accepts null.
    SSL_CTX_free(context_);
    throw std::runtime_error("the TLS reply server's certificate was refused");
  }
  start();
}

TlsReplyServer::~TlsReplyServer() {
  // Comes before the free because serveConnection() makes its SSL objects from context_.
  stop();
  SSL_CTX_free(context_);
}

std::string TlsReplyServer::httpsUrl(const std::string& target) const {
  return "https://127.0.0.1:" + std::to_string(port()) + target;
}

void TlsReplyServer::serveConnection(int connection) {
  SSL* tls = SSL_new(context_);
  if (tls != nullptr && SSL_set_fd(tls, connection) == 1 &&
      SSL_accept(tls) == 1) {
    std::string head;
    char buffer[4096];
    int received = 0;
    while (head.find("\r\n\r\n") == std::string::npos &&
           (received = SSL_read(tls, buffer, sizeof buffer)) > 0) {
      head.append(buffer, static_cast<std::size_t>(received));
    }
    // Positive only when the loop ended on a complete head, not on a closed or failed read.
    if (received > 0 &&
        (reply_.empty() ||
         SSL_write(tls, reply_.data(), static_cast<int>(reply_.size())) > 0)) {
      if (ending_ == Ending::closeNotify) {
        SSL_shutdown(tls);
      }
      // Ends the stream with a FIN, not a reset, whatever the client still
      // sends.
      shutdown(connection, SHUT_WR);
    }
  }
  // Leaves the descriptor open, since SSL_set_fd does not take ownership; release() gets it on
  // every path.
  SSL_free(tls);
  release(connection);
}

}  // namespace varnholt_test

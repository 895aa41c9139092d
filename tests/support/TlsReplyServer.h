// A TLS server of our own on 127.0.0.1, with the test PKI's trusted server
// certificate, for tests that must decide how a TLS connection ends: it
// answers the first request on each connection with the same raw bytes
// (none at all where they are empty) and then ends the connection either with a
// TLS close_notify alert or without one, closing the bare socket as a server
// does that leaves TLS closure to TCP.

#ifndef VARNHOLT_TESTS_SUPPORT_TLSREPLYSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_TLSREPLYSERVER_H_

#include <openssl/ssl.h>

#include <string>

#include "LoopbackServer.h"
#include "TestPki.h"

namespace varnholt_test {

class TlsReplyServer : public LoopbackServer {
 public:
  enum class Ending { closeNotify, bareClose };

  // Listens on a port of the kernel's choice; throws std::runtime_error
  // when it cannot, or when OpenSSL refuses the certificate.
  TlsReplyServer(const TestPki& pki, std::string reply, Ending ending);
  ~TlsReplyServer() override;

  // "https://127.0.0.1:PORT" followed by `target`.
  std::string httpsUrl(const std::string& target) const;

 private:
  void serveConnection(int connection) override;

  SSL_CTX* context_;
  const std::string reply_;
  const Ending ending_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_TLSREPLYSERVER_H_

// OpenSSL's own test server, `openssl s_server -www`, with one of the test
// PKI's certificates (the trusted server certificate unless another is
// named) on a free port of 127.0.0.1. Each request gets
// a page that describes the connection's TLS session, which begins "New,"
// for a full handshake and "Reused," for a resumed session.

#ifndef VARNHOLT_TESTS_SUPPORT_OPENSSLSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_OPENSSLSERVER_H_

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScratchDirectory.h"
#include "TestPki.h"

namespace varnholt_test {

class OpenSslServer {
 public:
  // Starts s_server with `options` besides the certificate, key and port;
  // throws std::runtime_error, quoting its log, when it does not start.
  OpenSslServer(const TestPki& pki, const std::vector<std::string>& options);
  // The same with the PKI's certificate NAME.crt and its key NAME.key.
  OpenSslServer(const TestPki& pki, const std::string& certificate,
                const std::vector<std::string>& options);

  std::string url() const;

 private:
  bool awaitReady();

  ScratchDirectory scratch_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_OPENSSLSERVER_H_

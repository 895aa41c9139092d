// TLS servers that the client must refuse, each with "Http Request: " and
// a reason: a certificate that has expired or is not valid yet, a server
// that speaks only TLS 1.0 and 1.1, and one that demands a client
// certificate (the library has none to give).

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "ChildProcess.h"
#include "FileContent.h"
#include "LoopbackServers.h"
#include "LoopbackSocket.h"
#include "NginxServer.h"
#include "ScratchDirectory.h"
#include "TestNames.h"

namespace varnholt_test {
namespace {

NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }

struct RefusedCase {
  Listener listener;
  const char* host;
};

class RefusedServerTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedServerTest, FailsInTheClient) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    EXPECT_TRUE(FailedInClient(Attempt(
        method, Nginx().url(GetParam().listener, "/method", GetParam().host),
        {}, "{}")))
        << method;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RefusedServerTest,
    ::testing::Values(RefusedCase{Listener::expired, "127.0.0.1"},
                      RefusedCase{Listener::expired, "localhost"},
                      RefusedCase{Listener::notYetValid, "127.0.0.1"},
                      RefusedCase{Listener::notYetValid, "localhost"},
                      RefusedCase{Listener::legacyTlsOnly, "127.0.0.1"},
                      RefusedCase{Listener::legacyTlsOnly, "localhost"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      return ListenerName(info.param.listener) + "_" +
             TestName(info.param.host);
    });

// OpenSSL's own test server, run with the trusted server certificate and
// required client certificates (-Verify), on a free port.
class ClientCertificateServer {
 public:
  explicit ClientCertificateServer(const std::string& protocolOption)
      : scratch_("varnholt-client-certificate") {
    const TestPki& pki = LoopbackServers::Get().pki();
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreeLoopbackPort();
      process_ = std::make_unique<ChildProcess>(
          std::vector<std::string>{
              "openssl", "s_server", "-accept",
              "127.0.0.1:" + std::to_string(port_), "-cert",
              pki.file("server.crt"), "-key", pki.file("server.key"), "-CAfile",
              pki.file("ca.crt"), "-Verify", "1", "-www", protocolOption},
          scratch_.file("s_server.log"));
      if (awaitReady()) {
        return;
      }
    }
    throw std::runtime_error("openssl s_server did not start:\n" +
                             ReadFileBytes(scratch_.file("s_server.log")));
  }

  std::string url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
  }

 private:
  bool awaitReady() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // s_server prints ACCEPT once it holds the port; before that the
      // port may answer for another process that took it meanwhile.
      if (ReadFileBytes(scratch_.file("s_server.log")).find("ACCEPT\n") !=
              std::string::npos &&
          AcceptsConnections(port_)) {
        return true;
      }
      if (process_->hasExited()) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    process_->stop();
    return false;
  }

  ScratchDirectory scratch_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

class ClientCertificateTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ClientCertificateTest, RequiredClientCertificateFailsInTheClient) {
  ClientCertificateServer server(GetParam());

  CallOutcome outcome = Attempt("GET", server.url(), {});

  EXPECT_TRUE(FailedInClient(outcome));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ClientCertificateTest,
                         ::testing::Values("-tls1_2", "-tls1_3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return TestName(info.param);
                         });

}  // namespace
}  // namespace varnholt_test

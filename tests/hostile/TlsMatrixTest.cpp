// TLS servers that the client must refuse, each with "Http Request: " and
// a reason: a certificate that has expired or is not valid yet, a server
// that speaks only TLS 1.0 and 1.1, and one that demands a client
// certificate (the library has none to give).

#include <string>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "LoopbackServers.h"
#include "NginxServer.h"
#include "OpenSslServer.h"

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
             CaseName(info.param.host);
    });

class ClientCertificateTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ClientCertificateTest, RequiredClientCertificateFailsInTheClient) {
  // Required client certificates (-Verify), of which the library has none.
  OpenSslServer server(LoopbackServers::Get().pki(),
                       {"-CAfile", LoopbackServers::Get().pki().file("ca.crt"),
                        "-Verify", "1", GetParam()});

  CallOutcome outcome = Attempt("GET", server.url(), {});

  EXPECT_TRUE(FailedInClient(outcome));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ClientCertificateTest,
                         ::testing::Values("-tls1_2", "-tls1_3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
}  // namespace varnholt_test

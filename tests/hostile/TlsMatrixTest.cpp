// TLS servers that the client must refuse, each with "Http Request: " and
// a reason: a certificate that has expired or is not valid yet, a server
// that speaks only TLS 1.0 and 1.1, one that demands a client certificate
// (the library has none to give), a certificate that names its host only in
// its common name, and one for a server that is marked as a CA's.

#include <string>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EnvironmentOverride.h"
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

// A server's certificate, made by the test PKI, against a host name, and
// the outcome: returned, or failed with `failure` after "Http Request: ".
struct CertificateCase {
  const char* certificate;  // NAME of NAME.crt and NAME.key
  const char* host;
  const char* failure;  // nullptr where the call returns
  // The trust store where it is not the test CA: the PKI's file NAME.crt.
  const char* trusted = nullptr;
};

constexpr char kNoSubjectAlternativeName[] =
    "The server's certificate names no host: it has no subject alternative "
    "name";
constexpr char kUnsuitable[] =
    "SSL certificate problem: unsuitable certificate purpose";

class ServerCertificateTest : public ::testing::TestWithParam<CertificateCase> {
};

TEST_P(ServerCertificateTest, IsAcceptedOrRefusedForWhatItIs) {
  const CertificateCase& test = GetParam();
  const TestPki& pki = LoopbackServers::Get().pki();
  EnvironmentOverride environment;
  if (test.trusted != nullptr) {
    environment.set("SSL_CERT_FILE",
                    pki.file(std::string(test.trusted) + ".crt"));
  }
  OpenSslServer server(pki, test.certificate, {});
  std::string url = server.url();
  url.replace(url.find("127.0.0.1"), 9, test.host);

  CallOutcome outcome = Attempt("GET", url, {});

  if (test.failure == nullptr) {
    ASSERT_TRUE(Returned(outcome));
    EXPECT_EQ(200, outcome.status);
  } else {
    EXPECT_TRUE(
        FailedWith(outcome, std::string("Http Request: ") + test.failure));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, ServerCertificateTest,
    ::testing::Values(
        CertificateCase{"server", "127.0.0.1", nullptr},
        CertificateCase{"server", "localhost", nullptr},
        // Its common name matches, and libcurl would fall back to it.
        CertificateCase{"cnonly", "localhost", kNoSubjectAlternativeName},
        CertificateCase{"cnonly", "127.0.0.1", kNoSubjectAlternativeName},
        CertificateCase{"caleaf", "localhost", kUnsuitable},
        CertificateCase{"caleaf", "127.0.0.1", kUnsuitable},
        // Trusted as itself, not through an issuer: as openssl req -x509
        // makes it by default, marked CA:TRUE.
        CertificateCase{"selfsigned", "localhost", nullptr, "selfsigned"},
        CertificateCase{"selfsigned", "127.0.0.1", nullptr, "selfsigned"}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) {
      return CaseName(info.param.certificate) + "_" + CaseName(info.param.host);
    });

}  // namespace
}  // namespace varnholt_test

// Connections: TLS with certificate and host-name verification against the
// trust store that SSL_CERT_FILE / SSL_CERT_DIR name, proxies from the
// environment, refused connections, names that do not resolve, and failure
// texts that keep a URL's password to themselves.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoServer.h"
#include "EnvironmentOverride.h"
#include "LoopbackServers.h"
#include "LoopbackSocket.h"
#include "NetworkIsolation.h"
#include "NginxServer.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }

struct TlsCase {
  Listener listener;
  const char* host;
};

std::string TlsCaseName(const ::testing::TestParamInfo<TlsCase>& info) {
  return ListenerName(info.param.listener) + "_" + CaseName(info.param.host);
}

class TrustedTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TrustedTlsTest, ExchangeSucceeds) {
  CallOutcome outcome = Attempt(
      "GET", Nginx().url(GetParam().listener, "/method", GetParam().host), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ(R"({"method":"GET"})", outcome.body);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TrustedTlsTest,
    ::testing::Values(TlsCase{Listener::https, "127.0.0.1"},
                      TlsCase{Listener::https, "localhost"},
                      TlsCase{Listener::tls12Only, "127.0.0.1"},
                      TlsCase{Listener::tls13Only, "localhost"}),
    TlsCaseName);

class RefusedTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(RefusedTlsTest, FailsInTheClient) {
  EXPECT_TRUE(FailedInClient(Attempt(
      "GET", Nginx().url(GetParam().listener, "/method", GetParam().host),
      {})));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RefusedTlsTest,
    ::testing::Values(TlsCase{Listener::untrusted, "127.0.0.1"},
                      TlsCase{Listener::untrusted, "localhost"},
                      TlsCase{Listener::wrongHost, "127.0.0.1"},
                      TlsCase{Listener::wrongHost, "localhost"}),
    TlsCaseName);

TEST(TransportTest, TlsToAPlainHttpServerFails) {
  std::string url =
      "https://127.0.0.1:" + std::to_string(Nginx().port(Listener::http)) +
      "/method";

  EXPECT_TRUE(FailedInClient(Attempt("GET", url, {})));
}

TEST(TransportTest, RefusedConnectionFails) {
  RefusingPort refusing;

  EXPECT_TRUE(FailedInClient(Attempt(
      "GET", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/", {})));
}

TEST(TransportTest, NameThatDoesNotResolveFails) {
  if (!OnlyLoopbackNetwork()) {
    GTEST_SKIP()
        << "this process is not in a network namespace of its own (it has "
           "interfaces besides lo), so resolving a name could send a DNS query "
           "beyond this machine; run the suite under `unshare -n` to test this";
  }

  CallOutcome outcome = Attempt("GET", "http://nonexistent.invalid/", {});

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_NE(std::string::npos, outcome.failure.find("nonexistent.invalid"))
      << "the reason should name the host: " << outcome.failure;
}

// A URL's user information may hold a password; no failure text repeats it.
struct UserInfoCase {
  const char* label;
  std::string (*url)(int refusingPort);
};

const UserInfoCase _userInfoCases[] = {
    {"refused",
     [](int refusingPort) {
       return "http://user:s3cretpw@127.0.0.1:" + std::to_string(refusingPort) +
              "/";
     }},
    {"untrusted",
     [](int) {
       return "https://user:s3cretpw@127.0.0.1:" +
              std::to_string(Nginx().port(Listener::untrusted)) + "/method";
     }},
    {"tls to http",
     [](int) {
       return "https://user:s3cretpw@127.0.0.1:" +
              std::to_string(Nginx().port(Listener::http)) + "/method";
     }},
};

class UserInfoTest : public ::testing::TestWithParam<UserInfoCase> {};

TEST_P(UserInfoTest, PasswordStaysOutOfTheFailureText) {
  RefusingPort refusing;

  CallOutcome outcome = Attempt("GET", GetParam().url(refusing.port()), {});

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_EQ(std::string::npos, outcome.failure.find("s3cretpw"))
      << outcome.failure;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UserInfoTest, ::testing::ValuesIn(_userInfoCases),
    [](const ::testing::TestParamInfo<UserInfoCase>& info) {
      return CaseName(info.param.label);
    });

class TrustStoreTest : public ::testing::Test {
 protected:
  const TestPki& pki() { return LoopbackServers::Get().pki(); }
  EnvironmentOverride environment_;
};

TEST_F(TrustStoreTest, HashedDirectoryInSslCertDirIsTrusted) {
  environment_.unset("SSL_CERT_FILE");
  environment_.set("SSL_CERT_DIR", pki().hashedCaDirectory());

  CallOutcome outcome =
      Attempt("GET", Nginx().url(Listener::https, "/method"), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
}

TEST_F(TrustStoreTest, WithoutTheVariablesTheTestCaIsNotTrusted) {
  environment_.unset("SSL_CERT_FILE");
  environment_.unset("SSL_CERT_DIR");

  EXPECT_TRUE(FailedInClient(
      Attempt("GET", Nginx().url(Listener::https, "/method"), {})));
}

TEST_F(TrustStoreTest, SslCertFileChoosesTheTrustedCa) {
  environment_.set("SSL_CERT_FILE", pki().file("untrusted-ca.crt"));

  CallOutcome otherCa =
      Attempt("GET", Nginx().url(Listener::untrusted, "/method"), {});
  CallOutcome testCa =
      Attempt("GET", Nginx().url(Listener::https, "/method"), {});

  ASSERT_TRUE(Returned(otherCa));
  EXPECT_EQ(200, otherCa.status);
  EXPECT_TRUE(FailedInClient(testCa));
}

TEST_F(TrustStoreTest, ChangedVariableAppliesToTheNextCall) {
  const std::string url = Nginx().url(Listener::https, "/method");
  CallOutcome trusted = Attempt("GET", url, {});
  environment_.set("SSL_CERT_FILE", pki().file("untrusted-ca.crt"));

  CallOutcome distrusted = Attempt("GET", url, {});

  ASSERT_TRUE(Returned(trusted));
  EXPECT_TRUE(FailedInClient(distrusted));
}

// The echo server stands in for a proxy: a proxied request names the
// whole URL in its request line. The URL's own port refuses connections,
// so a request that bypassed the proxy fails.
class ProxyTest : public ::testing::Test {
 protected:
  std::string urlBehindProxy() const {
    return "http://127.0.0.1:" + std::to_string(refusing_.port()) +
           "/through-proxy";
  }
  EchoServer& echo() { return LoopbackServers::Get().echo(); }

  RefusingPort refusing_;
  EnvironmentOverride environment_;
};

TEST_F(ProxyTest, HttpProxyVariableIsUsed) {
  environment_.set("http_proxy", echo().url(""));
  std::size_t before = echo().requests().size();

  CallOutcome outcome =
      Attempt("GET", urlBehindProxy(), {{"X-Proxied", "yes"}});

  ASSERT_TRUE(Returned(outcome));
  std::vector<std::string> requests = echo().requests();
  ASSERT_EQ(before + 1, requests.size());
  WireRequest wire = ParseWireRequest(requests.back());
  EXPECT_EQ(urlBehindProxy(), wire.target);
  EXPECT_EQ(std::vector<std::string>{"yes"}, wire.values("X-Proxied"));
}

TEST_F(ProxyTest, NoProxyVariableBypassesIt) {
  environment_.set("http_proxy", echo().url(""));
  environment_.set("no_proxy", "127.0.0.1");
  std::size_t connections = echo().connectionCount();

  EXPECT_TRUE(FailedInClient(Attempt("GET", urlBehindProxy(), {})));
  EXPECT_EQ(connections, echo().connectionCount())
      << "the request went to the proxy";
}

}  // namespace
}  // namespace varnholt_test

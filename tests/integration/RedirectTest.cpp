// Redirects: followed to the final response, at most 50 of them, never
// from https to http nor to another scheme, and without the caller's
// Authorization and Cookie headers when they lead to another host.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoServer.h"
#include "LoopbackServers.h"
#include "NginxServer.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// Nginx issues the redirects, and the echo server is the place where a request that strayed or
// crossed to another host can be observed. Two tables drive the parameterized suites: one of
// redirects that must end in a known body, one of those that must fail in the client. The last
// test follows a single redirect to the echo server and reads the request recorded there. Since
// the tests share that server, they compare its counts before and after the call and do not expect
// absolute numbers.
NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }
EchoServer& Echo() { return LoopbackServers::Get().echo(); }

// The body is what the final response must hold. The refused rows leave it empty, and their test
// does not read it.
struct RedirectCase {
  Listener listener;
  const char* target;
  const char* body;
};

// Both suites use this, so within each table a pair of listener and target may appear only once.
std::string RedirectCaseName(
    const ::testing::TestParamInfo<RedirectCase>& info) {
  return ListenerName(info.param.listener) + "_" + CaseName(info.param.target);
}

const char* const _getBody = R"({"method":"GET"})";
const char* const _hopsBody = R"({"hops":"done"})";

// The 50 hops are the upper edge of what is followed; the refused table has the same path with 51.
// The step from http to https is accepted here, while its reverse is among the refused.
const RedirectCase _followedRedirects[] = {
    {Listener::http, "/redirect/301", _getBody},
    {Listener::http, "/redirect/302", _getBody},
    {Listener::http, "/redirect/303", _getBody},
    {Listener::http, "/redirect/307", _getBody},
    {Listener::http, "/redirect/308", _getBody},
    {Listener::https, "/redirect/302", _getBody},
    {Listener::https, "/redirect/308", _getBody},
    {Listener::http, "/redirect/relative", _getBody},
    {Listener::https, "/redirect/relative", _getBody},
    {Listener::http, "/redirect/to-https", _getBody},
    {Listener::http, "/hops/50", _hopsBody},
    {Listener::https, "/hops/50", _hopsBody},
};

class FollowedRedirectTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(FollowedRedirectTest, ReturnsTheFinalResponse) {
  CallOutcome outcome =
      Attempt("GET", Nginx().url(GetParam().listener, GetParam().target), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ(GetParam().body, outcome.body);
}

INSTANTIATE_TEST_SUITE_P(Redirects, FollowedRedirectTest,
                         ::testing::ValuesIn(_followedRedirects),
                         RedirectCaseName);

const RedirectCase _refusedRedirects[] = {
    {Listener::https, "/redirect/to-http", ""},
    {Listener::http, "/redirect/to-file", ""},
    {Listener::https, "/redirect/to-file", ""},
    {Listener::http, "/redirect/to-ftp", ""},
    {Listener::http, "/redirect/loop", ""},
    {Listener::https, "/redirect/loop", ""},
    {Listener::http, "/hops/51", ""},
    {Listener::https, "/hops/51", ""},
};

class RefusedRedirectTest : public ::testing::TestWithParam<RedirectCase> {};

// to-http and to-ftp point at the echo server, which must see nothing.
TEST_P(RefusedRedirectTest, FailsInTheClientWithoutFollowingIt) {
  // Connections are counted, not requests: an FTP client waits for the server's greeting before it
  // sends anything, so a followed to-ftp might leave a connection but no request.
  std::size_t connections = Echo().connectionCount();

  CallOutcome outcome =
      Attempt("GET", Nginx().url(GetParam().listener, GetParam().target), {});

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_EQ(connections, Echo().connectionCount())
      << "the echo server was reached";
}

INSTANTIATE_TEST_SUITE_P(Redirects, RefusedRedirectTest,
                         ::testing::ValuesIn(_refusedRedirects),
                         RedirectCaseName);

TEST(RedirectTest, AnotherHostGetsNeitherAuthorizationNorCookie) {
  std::size_t before = Echo().requests().size();

  CallOutcome outcome =
      Attempt("GET", Nginx().url(Listener::http, "/redirect/to-other-host"),
              {{"Authorization", "Bearer s3cret-token"},
               {"Cookie", "session=s3cret-cookie"},
               {"X-Kept", "kept"}});

  ASSERT_TRUE(Returned(outcome));
  std::vector<std::string> requests = Echo().requests();
  // Exactly one new request must have been recorded. The assertion also guards back() below, which
  // is undefined on an empty vector.
  ASSERT_EQ(before + 1, requests.size());
  WireRequest wire = ParseWireRequest(requests.back());
  EXPECT_EQ("/from-redirect", wire.target);
  // Shows that the caller's other headers do cross to the new host, so the two missing ones below
  // were held back by themselves and not lost with all the rest.
  EXPECT_EQ(std::vector<std::string>{"kept"}, wire.values("X-Kept"));
  EXPECT_FALSE(wire.has("Authorization")) << requests.back();
  EXPECT_FALSE(wire.has("Cookie")) << requests.back();
  EXPECT_EQ(200, outcome.status);
  // The echo server answers with the request it received, so equal texts tie the returned body to
  // this very request.
  EXPECT_EQ(requests.back(), outcome.body);
}

}  // namespace
}  // namespace varnholt_test

// Redirects scripted by the fault server: a loop on itself, the method and
// body after a POST is redirected, and credentials that must not follow a
// redirect to another origin (another port, or another name for the host).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "EchoServer.h"
#include "FaultServer.h"
#include "LoopbackServers.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

using Trigger = FaultReply::Trigger;
using Pace = FaultReply::Pace;
using Ending = FaultReply::Ending;

EchoServer& Echo() { return LoopbackServers::Get().echo(); }

// `location` goes into the header unchanged, so it may be a bare path such as "/loop" or an
// absolute URL on another server. The empty body is declared with Content-Length: 0, so the client
// knows the reply is complete while the connection stays open.
FaultReply RedirectTo(int status, const std::string& location) {
  return {"HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " +
              location + "\r\nContent-Length: 0\r\n\r\n",
          Trigger::request, Pace::whole, Ending::keepAlive};
}

TEST(RedirectLoopTest, EndsAfterFiftyRedirects) {
  FaultServer server;
  // The route redirects to itself and never gives a final answer, so only the client's own cap can
  // end the chain.
  server.route("/loop", RedirectTo(302, "/loop"));

  CallOutcome outcome = Attempt("GET", server.url("/loop"), {});

  EXPECT_TRUE(FailedInClient(outcome));
  // The first request and the fifty redirects it may follow.
  EXPECT_EQ(51u, server.requests().size());
}

struct PostRedirectCase {
  int status;
  // What reaches the redirect's target.
  const char* method;
  bool bodyRepeated;
};

class PostRedirectTest : public ::testing::TestWithParam<PostRedirectCase> {};

// The first hop is recorded by the local fault server and the second by the shared echo server, so
// each side of the redirect is checked from what arrived there.
TEST_P(PostRedirectTest, TargetGetsTheMethodAndBodyTheStatusAsksFor) {
  FaultServer server;
  const std::string target =
      "/after-" + std::to_string(GetParam().status) + "-post";
  server.route("/post", RedirectTo(GetParam().status, Echo().url(target)));
  const std::string body = "{\"order\":\"redirected-body\"}";
  // The echo server is shared, so its list may already hold requests; the test counts from here
  // instead of expecting exactly one.
  std::size_t before = Echo().requests().size();

  CallOutcome outcome =
      Attempt("POST", server.url("/post"), {{"X-Call", "post-redirect"}}, body);

  ASSERT_TRUE(Returned(outcome));
  ASSERT_EQ(1u, server.requests().size());
  // The first hop must carry the full body in the 303 case too, or its absence at the target would
  // prove nothing.
  EXPECT_EQ(body, ParseWireRequest(server.requests().front()).body);
  std::vector<std::string> echoed = Echo().requests();
  ASSERT_EQ(before + 1, echoed.size());
  WireRequest wire = ParseWireRequest(echoed.back());
  EXPECT_EQ(GetParam().method, wire.method);
  EXPECT_EQ(target, wire.target);
  EXPECT_EQ(std::vector<std::string>{"post-redirect"}, wire.values("X-Call"));
  // With 307 and 308 the 27-byte body is sent again under a single Content-Length of "27"; a
  // repeated header would make the list longer and fail. After 303 the request is a GET, and no
  // header may still describe the dropped body.
  if (GetParam().bodyRepeated) {
    EXPECT_EQ(body, wire.body);
    EXPECT_EQ(std::vector<std::string>{std::to_string(body.size())},
              wire.values("Content-Length"));
  } else {
    EXPECT_EQ("", wire.body);
    EXPECT_FALSE(wire.has("Content-Length")) << echoed.back();
    EXPECT_FALSE(wire.has("Content-Type")) << echoed.back();
  }
  EXPECT_EQ(200, outcome.status);
  // The echo server answers with the raw request it received, so this shows that the caller got
  // the last hop's answer and not the redirect's empty one.
  EXPECT_EQ(echoed.back(), outcome.body);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, PostRedirectTest,
    ::testing::Values(PostRedirectCase{303, "GET", false},
                      PostRedirectCase{307, "POST", true},
                      PostRedirectCase{308, "POST", true}),
    [](const ::testing::TestParamInfo<PostRedirectCase>& info) {
      return "status" + std::to_string(info.param.status);
    });

// X-Kept is the control: it must cross the redirect, which shows that the other two were dropped
// selectively and not along with all the caller's headers.
const Headers _credentials = {{"Authorization", "Bearer s3cret-token"},
                              {"Cookie", "session=s3cret-cookie"},
                              {"X-Kept", "kept"}};

void ExpectNoCredentials(const std::string& raw) {
  WireRequest wire = ParseWireRequest(raw);
  EXPECT_EQ(std::vector<std::string>{"kept"}, wire.values("X-Kept")) << raw;
  EXPECT_FALSE(wire.has("Authorization")) << raw;
  EXPECT_FALSE(wire.has("Cookie")) << raw;
}

TEST(CredentialRedirectTest, AnotherPortGetsNeitherAuthorizationNorCookie) {
  FaultServer server;
  server.route("/away", RedirectTo(307, Echo().url("/other-port")));
  std::size_t before = Echo().requests().size();

  CallOutcome outcome = Attempt("GET", server.url("/away"), _credentials);

  ASSERT_TRUE(Returned(outcome));
  std::vector<std::string> echoed = Echo().requests();
  ASSERT_EQ(before + 1, echoed.size());
  ExpectNoCredentials(echoed.back());
  // The first hop, to the origin the caller named, had them.
  ASSERT_EQ(1u, server.requests().size());
  // Without this check the test would also pass if the client never sent Authorization at all.
  WireRequest first = ParseWireRequest(server.requests().front());
  EXPECT_EQ(std::vector<std::string>{"Bearer s3cret-token"},
            first.values("Authorization"));
}

TEST(CredentialRedirectTest, AnotherHostNameGetsNeitherAuthorizationNorCookie) {
  FaultServer server;
  // Both URLs lead to this one server, so only the host name differs between the hops.
  server.route("/away", RedirectTo(302, server.url("/landing", "localhost")));
  server.route("/landing",
               {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nlanded",
                Trigger::request, Pace::whole, Ending::keepAlive});

  CallOutcome outcome = Attempt("GET", server.url("/away"), _credentials);

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ("landed", outcome.body);
  // Both hops are in the same list, in order of arrival, so the last entry is the request for
  // /landing.
  ASSERT_EQ(2u, server.requests().size());
  ExpectNoCredentials(server.requests().back());
}

}  // namespace
}  // namespace varnholt_test

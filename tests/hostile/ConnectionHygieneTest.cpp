// A kept-alive connection carries the next call only while it is clean: a
// call never gets another call's answer, whatever the server left on the
// connection, and a POST is never sent twice.

#include <chrono>
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "FaultServer.h"

namespace varnholt_test {
namespace {

using Trigger = FaultReply::Trigger;
using Pace = FaultReply::Pace;
using Ending = FaultReply::Ending;

// GoogleTest prints the cases as their label, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

const std::chrono::seconds _limit(20);

const char _forged[] = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nFORGED";

// The reply to `target` that names it, on a connection kept alive.
FaultReply AnswerTo(const std::string& target) {
  const std::string body = "answer to " + target;
  return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body,
          Trigger::request, Pace::whole, Ending::keepAlive};
}

// How many of the requests that reached the server ask for `target`, and
// the bodies they carried.
std::size_t RequestsFor(const FaultServer& server, const std::string& target) {
  std::size_t count = 0;
  for (const std::string& request : server.requests()) {
    if (request.find(" " + target + " HTTP/1.1\r\n") != std::string::npos) {
      ++count;
    }
  }
  return count;
}

struct DirtyConnectionCase {
  const char* label;
  // The first call's reply, after which the connection is not clean, and
  // what the server sends on the idle connection after it.
  FaultReply reply;
  const char* unsolicited;
  // What the first call returns, or nullptr where it must fail.
  const char* firstBody;
};

const DirtyConnectionCase _dirtyConnections[] = {
    {"forged response on the idle connection",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst", Trigger::request,
      Pace::whole, Ending::keepAlive},
     _forged,
     "first"},
    {"stray CRLF on the idle connection",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst", Trigger::request,
      Pace::whole, Ending::keepAlive},
     "\r\n",
     "first"},
    {"forged response right behind the body",
     {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst") +
          _forged,
      Trigger::request, Pace::whole, Ending::keepAlive},
     "",
     "first"},
    // Transfer-Encoding wins over Content-Length; the bytes after the last
    // chunk are not a response to anything.
    {"content length and chunked with bytes after the last chunk",
     {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n"
                  "5\r\nfirst\r\n0\r\n\r\n") +
          _forged,
      Trigger::request, Pace::whole, Ending::keepAlive},
     "",
     "first"},
    {"chunked and content length with bytes after the last chunk",
     {std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                  "Content-Length: 5\r\n\r\n"
                  "5\r\nfirst\r\n0\r\n\r\n") +
          _forged,
      Trigger::request, Pace::whole, Ending::keepAlive},
     "",
     "first"},
    // The framing cannot be known: the response is no answer at all.
    {"two different content lengths",
     {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                  "Content-Length: 45\r\n\r\nfirst") +
          _forged,
      Trigger::request, Pace::whole, Ending::keepAlive},
     "",
     nullptr},
};

class DirtyConnectionTest
    : public ::testing::TestWithParam<DirtyConnectionCase> {};

TEST_P(DirtyConnectionTest, NextCallsGetTheirOwnAnswers) {
  const DirtyConnectionCase& dirty = GetParam();
  FaultServer server;
  server.route("/first", dirty.reply, dirty.unsolicited);
  server.route("/second", AnswerTo("/second"));
  server.route("/third", AnswerTo("/third"));

  const CallOutcome first = Attempt("GET", server.url("/first"), {});
  if (dirty.unsolicited[0] != '\0') {
    ASSERT_TRUE(server.awaitUnsolicited(1, _limit));
  }
  const CallOutcome second = Attempt("GET", server.url("/second"), {});
  const CallOutcome third = Attempt("GET", server.url("/third"), {});

  if (dirty.firstBody != nullptr) {
    ASSERT_TRUE(Returned(first));
    EXPECT_EQ(dirty.firstBody, first.body);
  } else {
    EXPECT_TRUE(FailedInClient(first));
  }
  ASSERT_TRUE(Returned(second));
  EXPECT_EQ("answer to /second", second.body);
  ASSERT_TRUE(Returned(third));
  EXPECT_EQ("answer to /third", third.body);
  EXPECT_EQ(2u, server.acceptedConnections())
      << "the connection left unclean was reused, or the clean one was not";
}

INSTANTIATE_TEST_SUITE_P(
    DirtyConnections, DirtyConnectionTest,
    ::testing::ValuesIn(_dirtyConnections),
    [](const ::testing::TestParamInfo<DirtyConnectionCase>& info) {
      return CaseName(info.param.label);
    });

// The server takes a POST on a kept-alive connection and closes it without
// a word. It may have acted on the request, so the call fails rather than
// sending it again.
TEST(PostResendTest, NeverResendsAfterTheRequestWentOut) {
  FaultServer server;
  server.route("/warm", AnswerTo("/warm"));
  server.route("/race", {"", Trigger::request, Pace::whole, Ending::close});

  const CallOutcome warm = Attempt("POST", server.url("/warm"), {}, "{}");
  const CallOutcome race =
      Attempt("POST", server.url("/race"), {}, "{\"order\":1}");

  ASSERT_TRUE(Returned(warm));
  EXPECT_EQ(1u, RequestsFor(server, "/race")) << "the POST was sent again";
  EXPECT_TRUE(FailedWith(
      race,
      "Http Request: The connection closed after the request was sent and "
      "before any response arrived: the server may or may not have "
      "processed the request"));
}

TEST(PostResendTest, EmptyPostIsNotResentEither) {
  FaultServer server;
  server.route("/warm", AnswerTo("/warm"));
  server.route("/race", {"", Trigger::request, Pace::whole, Ending::close});

  const CallOutcome warm = Attempt("POST", server.url("/warm"), {});
  const CallOutcome race = Attempt("POST", server.url("/race"), {});

  ASSERT_TRUE(Returned(warm));
  EXPECT_EQ(1u, RequestsFor(server, "/race")) << "the POST was sent again";
  EXPECT_FALSE(race.returned);
}

// The server closed the idle connection before the POST went out: nothing
// was sent on it, so the POST goes on a new connection, once.
TEST(PostResendTest, IdleCloseBeforeTheRequestIsNoFailure) {
  FaultServer server;
  server.route("/closing", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                            Trigger::request, Pace::whole, Ending::close});
  server.route("/after", AnswerTo("/after"));

  const CallOutcome closing = Attempt("POST", server.url("/closing"), {}, "{}");
  ASSERT_TRUE(server.awaitClosedConnections(1, _limit));
  const CallOutcome after =
      Attempt("POST", server.url("/after"), {}, "{\"order\":2}");

  ASSERT_TRUE(Returned(closing));
  ASSERT_TRUE(Returned(after));
  EXPECT_EQ("answer to /after", after.body);
  EXPECT_EQ(1u, RequestsFor(server, "/after"));
  EXPECT_EQ(2u, server.acceptedConnections());
}

}  // namespace
}  // namespace varnholt_test

// How a response over TLS ends (RFC 9112, 9.8): a body framed by
// Content-Length or chunked coding that arrived whole is complete however
// the server then closes; a body that ends where the connection does is
// complete only when the server closed TLS with close_notify. Without it,
// or where a framed body is cut short, the call fails.

#include <string>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "LoopbackServers.h"
#include "TlsReplyServer.h"

namespace varnholt_test {
namespace {

using Ending = TlsReplyServer::Ending;

constexpr char kNotClosedProperly[] =
    "Http Request: The server ended the TLS connection without closing it "
    "properly, so the response may be cut short";

struct ClosureCase {
  const char* label;
  const char* reply;
  Ending ending;
  const char* failure;  // nullptr where the call returns "whole body"
};

const char kLength[] =
    "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n"
    "whole body";
const char kChunked[] =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n"
    "\r\n6\r\nwhole \r\n4\r\nbody\r\n0\r\n\r\n";
const char kUntilClose[] =
    "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nwhole body";
const char kUntilCloseHttp10[] = "HTTP/1.0 200 OK\r\n\r\nwhole body";
const char kLengthCutShort[] =
    "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n"
    "whole body";
const char kChunkedCutShort[] =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n"
    "\r\n6\r\nwhole \r\n4\r\nbo";

const ClosureCase _closureCases[] = {
    {"length with close_notify", kLength, Ending::closeNotify, nullptr},
    {"length without close_notify", kLength, Ending::bareClose, nullptr},
    {"chunked with close_notify", kChunked, Ending::closeNotify, nullptr},
    {"chunked without close_notify", kChunked, Ending::bareClose, nullptr},
    {"until close with close_notify", kUntilClose, Ending::closeNotify,
     nullptr},
    {"until close without close_notify", kUntilClose, Ending::bareClose,
     kNotClosedProperly},
    {"HTTP 1.0 until close with close_notify", kUntilCloseHttp10,
     Ending::closeNotify, nullptr},
    {"HTTP 1.0 until close without close_notify", kUntilCloseHttp10,
     Ending::bareClose, kNotClosedProperly},
    {"length cut short without close_notify", kLengthCutShort,
     Ending::bareClose, kNotClosedProperly},
    {"chunked cut short without close_notify", kChunkedCutShort,
     Ending::bareClose, kNotClosedProperly},
};

class TlsClosureTest : public ::testing::TestWithParam<ClosureCase> {};

TEST_P(TlsClosureTest, BodyIsWholeOnlyWhereItsEndIsKnown) {
  TlsReplyServer server(LoopbackServers::Get().pki(), GetParam().reply,
                        GetParam().ending);

  for (const char* method : {"GET", "POST"}) {
    CallOutcome outcome =
        Attempt(method, server.httpsUrl("/closure"), {}, "{}");

    if (GetParam().failure == nullptr) {
      ASSERT_TRUE(Returned(outcome)) << method;
      EXPECT_EQ(200, outcome.status) << method;
      EXPECT_EQ("whole body", outcome.body) << method;
    } else {
      EXPECT_TRUE(FailedWith(outcome, GetParam().failure)) << method;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, TlsClosureTest,
                         ::testing::ValuesIn(_closureCases),
                         [](const ::testing::TestParamInfo<ClosureCase>& info) {
                           return CaseName(info.param.label);
                         });

// A server that ends the connection before any response, on a fresh
// connection: with close_notify libcurl's own text, without it ours.
TEST(TlsClosureTest, NoResponseFails) {
  TlsReplyServer notified(LoopbackServers::Get().pki(), "",
                          Ending::closeNotify);
  TlsReplyServer bare(LoopbackServers::Get().pki(), "", Ending::bareClose);

  EXPECT_TRUE(
      FailedInClient(Attempt("GET", notified.httpsUrl("/closure"), {})));
  EXPECT_TRUE(FailedWith(
      Attempt("POST", bare.httpsUrl("/closure"), {}, "{}"),
      "Http Request: The server ended the TLS connection without closing it "
      "properly, before any response arrived"));
}

// A framed body cut short fails however the server closes; with
// close_notify, libcurl's own text says how much is missing.
TEST(TlsClosureTest, FramedBodyCutShortWithCloseNotifyFails) {
  for (const char* reply : {kLengthCutShort, kChunkedCutShort}) {
    TlsReplyServer server(LoopbackServers::Get().pki(), reply,
                          Ending::closeNotify);

    EXPECT_TRUE(FailedInClient(Attempt("GET", server.httpsUrl("/closure"), {})))
        << reply;
  }
}

}  // namespace
}  // namespace varnholt_test

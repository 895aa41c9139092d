// Servers that break the exchange: every fault ends the call with
// "Http Request: " and a reason, never with a crash, a hang or a partial
// body passed off as the result.

#include <curl/curl.h>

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

const std::string _megabyte(std::size_t{1} << 20, 'h');

std::string ManyHeaderLines() {
  std::string lines;
  for (int line = 0; lines.size() < _megabyte.size(); ++line) {
    lines += "X-Filler-" + std::to_string(line) + ": " +
             std::string(1000, 'f') + "\r\n";
  }
  return lines;
}

struct FaultCase {
  const char* label;
  FaultReply reply;
};

const FaultCase _faults[] = {
    {"close before answering",
     {"", Trigger::request, Pace::whole, Ending::close}},
    {"reset before answering",
     {"", Trigger::request, Pace::whole, Ending::reset}},
    {"close after the status line",
     {"HTTP/1.1 200 OK\r\n", Trigger::request, Pace::whole, Ending::close}},
    {"close mid headers",
     {"HTTP/1.1 200 OK\r\nContent-Type: text/pl", Trigger::request, Pace::whole,
      Ending::close}},
    {"close after the headers of a body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", Trigger::request,
      Pace::whole, Ending::close}},
    {"fewer body bytes than content length",
     {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part of it",
      Trigger::request, Pace::whole, Ending::close}},
    {"reset mid body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part of it",
      Trigger::request, Pace::whole, Ending::reset}},
    {"bad chunk size",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n",
      Trigger::request, Pace::whole, Ending::close}},
    {"chunked body without the last chunk",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
      Trigger::request, Pace::whole, Ending::close}},
    {"chunk longer than announced",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nhello\r\n0\r\n\r\n",
      Trigger::request, Pace::whole, Ending::close}},
    {"one header line of a mebibyte",
     {"HTTP/1.1 200 OK\r\nX-Huge: " + _megabyte +
          "\r\nContent-Length: 2\r\n\r\nok",
      Trigger::request, Pace::whole, Ending::close}},
    {"garbage status line",
     {"HTTX/9.9 two hundred\r\nContent-Length: 2\r\n\r\nok", Trigger::request,
      Pace::whole, Ending::close}},
    {"status line without a code",
     {"HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok", Trigger::request,
      Pace::whole, Ending::close}},
    {"binary status line",
     {std::string("\x00\x01\x02\xFF\r\n\r\n", 8), Trigger::request, Pace::whole,
      Ending::close}},
    {"http 0.9 answer",
     {"just a body, no status line\n", Trigger::request, Pace::whole,
      Ending::close}},
    {"gzip label on bytes that are not gzip",
     {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 15\r\n\r\n"
      "not gzip at all",
      Trigger::request, Pace::whole, Ending::close}},
    // Compressed bodies cut short, each with a Content-Length that matches
    // what is sent, so that only the coding's own framing shows the cut.
    {"the 10-byte gzip header alone",
     {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: "
      "10\r\n\r\n" +
          std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10),
      Trigger::request, Pace::whole, Ending::close}},
    {"the 2-byte zlib header of deflate alone",
     {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 2\r\n"
      "\r\n\x78\x9c",
      Trigger::request, Pace::whole, Ending::close}},
    // The first bytes that an encoder wrote for a longer text: of a br
    // stream, and a zstd frame's header (magic number, descriptor, content
    // size) without any of its blocks.
    {"the first 4 bytes of a br stream",
     {"HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 4\r\n\r\n" +
          std::string("\x1b\xe1\x13\x00", 4),
      Trigger::request, Pace::whole, Ending::close}},
    {"the zstd frame header alone",
     {"HTTP/1.1 200 OK\r\nContent-Encoding: zstd\r\nContent-Length: 7\r\n\r\n"
      "\x28\xb5\x2f\xfd\x60\xe2\x12",
      Trigger::request, Pace::whole, Ending::close}},
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Each method meets the fault on a server of its own: a server that closes
// right after its reply may otherwise still be closing the connection when
// the next call sends on it, and a POST sent there is not sent again.
TEST_P(FaultTest, EndsTheCallWithAFailureText) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    FaultServer server;
    server.route("/fault", GetParam().reply);

    CallOutcome outcome =
        Attempt(method, server.url("/fault"), {}, "{\"x\":1}");

    EXPECT_TRUE(FailedInClient(outcome)) << method;
    EXPECT_GE(server.requests().size(), 1u)
        << method << ": the fault server was not reached";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(_faults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return CaseName(info.param.label);
                         });

// A header block of a mebibyte in many lines of legal size is still a
// response: it is either returned whole or refused, never cut.
TEST(LargeHeaderBlockTest, IsReturnedWholeOrRefused) {
  FaultServer server;
  server.route("/many-headers", {"HTTP/1.1 200 OK\r\n" + ManyHeaderLines() +
                                     "Content-Length: 9\r\n\r\nthe whole",
                                 Trigger::request, Pace::whole, Ending::close});

  CallOutcome outcome = Attempt("GET", server.url("/many-headers"), {});

  if (outcome.returned) {
    EXPECT_EQ(200, outcome.status);
    EXPECT_EQ("the whole", outcome.body);
  } else {
    EXPECT_TRUE(FailedInClient(outcome));
  }
}

// The server answers a large upload by resetting the connection as soon as
// the request's head has arrived, while the body is still going out.
TEST(UploadResetTest, FailsInTheClient) {
  FaultServer server;
  server.route("/upload", {"", Trigger::head, Pace::whole, Ending::reset});
  const std::string body =
      "\"" + std::string(std::size_t{32} << 20, 'u') + "\"";

  CallOutcome outcome = Attempt("POST", server.url("/upload"), {}, body);

  EXPECT_TRUE(FailedInClient(outcome));
  ASSERT_EQ(1u, server.requests().size());
  EXPECT_EQ(0u,
            server.requests().front().rfind("POST /upload HTTP/1.1\r\n", 0));
}

// A refusal that arrives before the upload has finished is still an answer:
// the server said 413 and closed.
TEST(UploadResetTest, EarlyAnswerThenResetEndsTheCallCleanly) {
  FaultServer server;
  server.route("/upload",
               {"HTTP/1.1 413 Payload Too Large\r\nContent-Length: 8\r\n"
                "Connection: close\r\n\r\ntoo much",
                Trigger::head, Pace::whole, Ending::reset});
  const std::string body =
      "\"" + std::string(std::size_t{32} << 20, 'u') + "\"";

  CallOutcome outcome = Attempt("POST", server.url("/upload"), {}, body);

  if (outcome.returned) {
    EXPECT_EQ(413, outcome.status);
    EXPECT_EQ("too much", outcome.body);
  } else {
    EXPECT_TRUE(FailedInClient(outcome));
  }
}

// After a fault, the same thread's next call works: no broken connection is
// kept for it.
TEST(FaultRecoveryTest, NextCallOnTheThreadSucceeds) {
  FaultServer server;
  server.route("/fault", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart",
                          Trigger::request, Pace::whole, Ending::reset});
  server.route("/fine", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfine",
                         Trigger::request, Pace::whole, Ending::keepAlive});

  CallOutcome fault = Attempt("GET", server.url("/fault"), {});
  CallOutcome fine = Attempt("GET", server.url("/fine"), {});

  EXPECT_TRUE(FailedInClient(fault));
  ASSERT_TRUE(Returned(fine));
  EXPECT_EQ(200, fine.status);
  EXPECT_EQ("fine", fine.body);
}

// A header line that starts with a blank continues the one before it.
// libcurl 7.88 then reads the last header of the handle's previous transfer,
// freed by then, so this needs a call before it on the same thread; under
// AddressSanitizer a handle that outlives its transfer shows the fault.
TEST(FoldedHeaderTest, AfterAnEarlierCallEndsCleanly) {
  FaultServer server;
  server.route("/fine", {"HTTP/1.1 200 OK\r\nX-Earlier: header\r\n"
                         "Content-Length: 4\r\n\r\nfine",
                         Trigger::request, Pace::whole, Ending::keepAlive});
  server.route("/folded", {"HTTP/1.1 200 OK\r\n folded: value\r\n"
                           "Content-Length: 2\r\n\r\nok",
                           Trigger::request, Pace::whole, Ending::close});

  CallOutcome earlier = Attempt("GET", server.url("/fine"), {});
  CallOutcome folded = Attempt("GET", server.url("/folded"), {});

  ASSERT_TRUE(Returned(earlier));
  EXPECT_EQ("fine", earlier.body);
  EXPECT_TRUE(Returned(folded) || FailedInClient(folded));
  if (Returned(folded)) {
    EXPECT_EQ("ok", folded.body);
  }
}

// Whitespace between the status line and the first field: a client may
// reject the message or skip those lines. libcurl 8 skips them; 7.88 stops,
// and the failure then says what the server sent, not that the caller gave
// libcurl a bad argument.
TEST(WhitespaceBeforeFirstFieldTest, IsSkippedOrNamedAsTheServersFault) {
  FaultServer server;
  server.route("/leading", {"HTTP/1.1 200 OK\r\n leading: space\r\n"
                            "Content-Length: 2\r\n\r\nok",
                            Trigger::request, Pace::whole, Ending::close});

  const CallOutcome outcome = Attempt("GET", server.url("/leading"), {});

  if (curl_version_info(CURLVERSION_NOW)->version_num >= 0x080000) {
    ASSERT_TRUE(Returned(outcome));
    EXPECT_EQ(200, outcome.status);
    EXPECT_EQ("ok", outcome.body);
  } else {
    EXPECT_TRUE(FailedWith(
        outcome,
        "Http Request: The server sent a response with whitespace between its "
        "status line and its first header field"));
  }
}

}  // namespace
}  // namespace varnholt_test

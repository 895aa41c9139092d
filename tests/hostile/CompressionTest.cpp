// Compressed responses: the client advertises gzip, deflate, br and zstd
// and decodes each to exactly the text that was compressed, or fails when
// the compressed body is cut short. The fault server sends bytes that the
// test compressed itself.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "Compress.h"
#include "FaultServer.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// About 300 KiB of UTF-8 text with one- to four-byte characters.
const std::string& OriginalText() {
  // Built on the first call and kept for the rest of the process, so the text a test compresses
  // and the text it compares with are the same object.
  static const std::string text = [] {
    std::string built;
    // Stops at the first whole line that reaches 307,200 bytes, so the text ends a little over
    // that size and never inside a multi-byte character.
    for (int line = 0; built.size() < (std::size_t{300} << 10); ++line) {
      // The last number varies from line to line (0, 7919, 15838 and so on, wrapping at 104729),
      // which keeps the text from being one repeated line. A line takes at least 28 bytes, so
      // there are fewer than 11,000 of them and the product stays far inside an int.
      built += "line " + std::to_string(line) +
               ": caf\xC3\xA9, \xE2\x82\xAC, \xF0\x9D\x84\x9E, " +
               std::to_string(line * 7919 % 104729) + "\n";
    }
    return built;
  }();
  return text;
}

// label goes into the test's name, while name goes on the wire. They differ for raw_deflate, which
// is announced as plain deflate.
struct EncodingCase {
  const char* label;
  const char* name;  // as in Content-Encoding
  std::string (*compress)(const std::string&);
  bool chunked;
  // The failure text for the compressed body cut in half.
  const char* endedEarly;
};

// Frames whatever bytes it is given: length or chunks come from the compressed argument, so a body
// cut in half still arrives as a complete HTTP message.
FaultReply CompressedReply(const EncodingCase& encoding,
                           const std::string& compressed) {
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Encoding: " +
      std::string(encoding.name) + "\r\n";
  std::string body;
  if (encoding.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
    // A body of 9000 bytes goes out as chunks of 4000, 4000 and 1000, with the size lines fa0, fa0
    // and 3e8. An empty body adds no chunk here, which matters because a chunk of size zero would
    // end the body.
    for (std::size_t at = 0; at < compressed.size(); at += 4000) {
      const std::string chunk = compressed.substr(at, 4000);
      char size[16];
      // Chunk sizes are hexadecimal in HTTP. The longest text here is fa0 with its CRLF and
      // terminator, six bytes, so the buffer has room to spare.
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      body += size + chunk + "\r\n";
    }
    // The zero-size chunk ends the body. Without it the client would see broken framing, and the
    // cut-short test would no longer be about the coding.
    body += "0\r\n\r\n";
  } else {
    head += "Content-Length: " + std::to_string(compressed.size()) + "\r\n";
    body = compressed;
  }
  // The extra CRLF is the blank line that closes the headers. As the connection is kept alive, the
  // client has to find the end of the body from the framing and not from a close.
  return {head + "\r\n" + body, FaultReply::Trigger::request,
          FaultReply::Pace::whole, FaultReply::Ending::keepAlive};
}

class CompressedResponseTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CompressedResponseTest, DecodesToTheOriginalText) {
  FaultServer server;
  server.route(
      "/compressed",
      CompressedReply(GetParam(), GetParam().compress(OriginalText())));

  CallOutcome outcome = Attempt("GET", server.url("/compressed"), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  // Compared inside EXPECT_TRUE so that a mismatch reports two sizes instead of printing some 300
  // KiB of text twice.
  EXPECT_TRUE(outcome.body == OriginalText())
      << "got " << outcome.body.size() << " bytes, expected "
      << OriginalText().size();
}

// Cut in half, with a framing that matches what is sent: only the coding's
// own end shows that the body is incomplete.
TEST_P(CompressedResponseTest, CutShortFailsInTheClient) {
  const std::string compressed = GetParam().compress(OriginalText());
  FaultServer server;
  server.route(
      "/compressed",
      CompressedReply(GetParam(), compressed.substr(0, compressed.size() / 2)));

  CallOutcome outcome = Attempt("GET", server.url("/compressed"), {});

  EXPECT_TRUE(FailedWith(outcome, GetParam().endedEarly));
}

constexpr char kGzipEndedEarly[] =
    "Http Request: The gzip response body ended early";
constexpr char kDeflateEndedEarly[] =
    "Http Request: The deflate response body ended early";
constexpr char kBrotliEndedEarly[] =
    "Http Request: The brotli response body ended early";
constexpr char kZstdEndedEarly[] =
    "Http Request: The zstd response body ended early";

// Zlib and RawDeflate share the Content-Encoding value deflate, so the header cannot tell the
// client which of the two forms it is getting; both must decode.
INSTANTIATE_TEST_SUITE_P(
    Encodings, CompressedResponseTest,
    ::testing::Values(
        EncodingCase{"gzip", "gzip", &Gzip, false, kGzipEndedEarly},
        EncodingCase{"deflate", "deflate", &Zlib, false, kDeflateEndedEarly},
        EncodingCase{"raw_deflate", "deflate", &RawDeflate, false,
                     kDeflateEndedEarly},
        EncodingCase{"br", "br", &Brotli, false, kBrotliEndedEarly},
        EncodingCase{"zstd", "zstd", &Zstd, false, kZstdEndedEarly},
        EncodingCase{"gzip", "gzip", &Gzip, true, kGzipEndedEarly},
        EncodingCase{"deflate", "deflate", &Zlib, true, kDeflateEndedEarly},
        EncodingCase{"br", "br", &Brotli, true, kBrotliEndedEarly},
        EncodingCase{"zstd", "zstd", &Zstd, true, kZstdEndedEarly}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
      // The suffix keeps names unique, as GoogleTest requires: the label gzip occurs twice and
      // becomes gzip_length and gzip_chunked.
      return std::string(info.param.label) +
             (info.param.chunked ? "_chunked" : "_length");
    });

struct EmptyBodyCase {
  const char* label;
  // Leaves out the final CRLF, which the test appends. In the chunked case the head already holds
  // the blank line and the zero chunk's size line, so that appended CRLF ends the chunked body
  // instead of the headers.
  std::string head;  // status line and headers
  int status;
};

// Responses that carry a coding but no body bytes are returned as empty.
class EmptyCompressedBodyTest : public ::testing::TestWithParam<EmptyBodyCase> {
};

TEST_P(EmptyCompressedBodyTest, IsReturnedEmpty) {
  FaultServer server;
  server.route("/empty",
               {GetParam().head + "\r\n", FaultReply::Trigger::request,
                FaultReply::Pace::whole, FaultReply::Ending::close});

  CallOutcome outcome = Attempt("GET", server.url("/empty"), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(GetParam().status, outcome.status);
  EXPECT_EQ("", outcome.body);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, EmptyCompressedBodyTest,
    ::testing::Values(
        EmptyBodyCase{"ok_gzip",
                      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                      "Content-Length: 0\r\n",
                      200},
        EmptyBodyCase{"ok_br_chunked",
                      "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n0\r\n",
                      200},
        EmptyBodyCase{"no_content_zstd",
                      "HTTP/1.1 204 No Content\r\nContent-Encoding: zstd\r\n",
                      204},
        EmptyBodyCase{"not_modified_deflate",
                      "HTTP/1.1 304 Not Modified\r\n"
                      "Content-Encoding: deflate\r\n",
                      304}),
    [](const ::testing::TestParamInfo<EmptyBodyCase>& info) {
      return std::string(info.param.label);
    });

// The body of a redirect that is followed is discarded unread, so its
// coding does not matter.
TEST(CompressedRedirectTest, BodyOfAFollowedRedirectIsNotDecoded) {
  FaultServer server;
  // The body is 15 bytes, as declared, but not valid gzip, so a client that tried to decode it
  // would fail instead of reaching /final.
  server.route("/moved", {"HTTP/1.1 302 Found\r\nLocation: /final\r\n"
                          "Content-Encoding: gzip\r\nContent-Length: 15\r\n\r\n"
                          "not gzip at all",
                          FaultReply::Trigger::request, FaultReply::Pace::whole,
                          FaultReply::Ending::close});
  server.route("/final", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone",
                          FaultReply::Trigger::request, FaultReply::Pace::whole,
                          FaultReply::Ending::close});

  CallOutcome outcome = Attempt("GET", server.url("/moved"), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ("done", outcome.body);
}

// Splits each Accept-Encoding value at commas and strips spaces: "gzip, br" gives gzip and br.
// Parameters are kept, so "gzip;q=1" would not match gzip.
std::vector<std::string> AdvertisedEncodings(const std::string& raw) {
  std::vector<std::string> names;
  for (const std::string& value :
       ParseWireRequest(raw).values("Accept-Encoding")) {
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t end = value.find(',', start);
      // For the last name end is npos, and substr cuts the oversized count to what is left.
      std::string name = value.substr(start, end - start);
      name.erase(0, name.find_first_not_of(' '));
      // If the name is blank, the line above has already emptied it; find_last_not_of then returns
      // npos, which plus one wraps to 0, and the erase does nothing.
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return names;
}

TEST(AcceptEncodingTest, EveryDecodedEncodingIsAdvertised) {
  FaultServer server;
  server.route("/plain", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain",
                          FaultReply::Trigger::request, FaultReply::Pace::whole,
                          FaultReply::Ending::close});

  ASSERT_TRUE(Returned(Attempt("GET", server.url("/plain"), {})));

  // Must be an ASSERT, since front() on an empty list is undefined.
  ASSERT_EQ(1u, server.requests().size());
  std::vector<std::string> advertised =
      AdvertisedEncodings(server.requests().front());
  for (const char* name : {"gzip", "deflate", "br", "zstd"}) {
    EXPECT_NE(advertised.end(),
              std::find(advertised.begin(), advertised.end(), name))
        << name
        << " is not advertised: " << ::testing::PrintToString(advertised);
  }
}

TEST(AcceptEncodingTest, CallersOwnHeaderWins) {
  FaultServer server;
  server.route("/plain", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain",
                          FaultReply::Trigger::request, FaultReply::Pace::whole,
                          FaultReply::Ending::close});

  CallOutcome outcome =
      Attempt("GET", server.url("/plain"), {{"Accept-Encoding", "identity"}});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ("plain", outcome.body);
  ASSERT_EQ(1u, server.requests().size());
  // Comparing the whole list also shows that the client added no Accept-Encoding line of its own
  // beside the caller's.
  EXPECT_EQ(
      std::vector<std::string>{"identity"},
      ParseWireRequest(server.requests().front()).values("Accept-Encoding"));
}

}  // namespace
}  // namespace varnholt_test

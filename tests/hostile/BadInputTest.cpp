// Bad input beyond what the refusal tests cover: URLs whose user
// information holds a password (never repeated in a failure text), host
// names too long for any resolver, arguments and response bodies with bytes
// that are not valid in their encoding (each becomes U+FFFD).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoServer.h"
#include "EchoedCall.h"
#include "FaultServer.h"
#include "LoopbackServers.h"
#include "NetworkIsolation.h"

namespace varnholt_test {
namespace {

using namespace std::string_literals;

const std::string _password = "s3cretpw";
const std::string _replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

EchoServer& Echo() { return LoopbackServers::Get().echo(); }

struct UrlCase {
  const char* label;
  // "ECHO" stands for the echo server's port.
  std::string url;
};

std::string WithEchoPort(std::string url) {
  for (std::size_t at = url.find("ECHO"); at != std::string::npos;
       at = url.find("ECHO")) {
    url.replace(at, 4, std::to_string(Echo().port()));
  }
  return url;
}

const UrlCase _urlsWithPasswords[] = {
    {"ftp", "ftp://user:s3cretpw@127.0.0.1:ECHO/"},
    {"no scheme", "user:s3cretpw@127.0.0.1:ECHO/"},
    {"scheme relative", "//user:s3cretpw@127.0.0.1:ECHO/"},
    {"port out of range", "http://user:s3cretpw@127.0.0.1:99999/"},
    {"port not a number", "http://user:s3cretpw@127.0.0.1:port/"},
    {"no host", "http://user:s3cretpw@/path"},
    {"nul in path", "http://user:s3cretpw@127.0.0.1:ECHO/\0x"s},
    {"line feed in path", "http://user:s3cretpw@127.0.0.1:ECHO/a\nb"},
    {"broken ipv6 host", "http://user:s3cretpw@[::1/"},
    {"password with nul", "http://user:s3cret\0pw@127.0.0.1:ECHO/"s},
};

class PasswordUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(PasswordUrlTest, IsRefusedWithoutRepeatingThePassword) {
  std::size_t connections = Echo().connectionCount();

  CallOutcome outcome = Attempt("GET", WithEchoPort(GetParam().url), {});

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_EQ(std::string::npos, outcome.failure.find(_password))
      << outcome.failure;
  EXPECT_EQ(std::string::npos, outcome.failure.find("s3cret"))
      << outcome.failure;
  EXPECT_EQ(connections, Echo().connectionCount())
      << "the echo server was reached";
}

INSTANTIATE_TEST_SUITE_P(Urls, PasswordUrlTest,
                         ::testing::ValuesIn(_urlsWithPasswords),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                           return CaseName(info.param.label);
                         });

std::string Labels(int count, std::size_t length, const std::string& letter) {
  std::string host;
  for (int label = 0; label < count; ++label) {
    if (label > 0) host += ".";
    for (std::size_t i = 0; i < length; ++i) host += letter;
  }
  return host;
}

struct LongHostCase {
  const char* label;
  std::string host;
};

const LongHostCase _longHosts[] = {
    {"one label of 300", Labels(1, 300, "a")},
    {"five labels of 63", Labels(5, 63, "b")},
    {"four thousand characters", Labels(64, 63, "c")},
    {"non ascii of 300", Labels(1, 150, "\xC3\xA9")},
};

class LongHostTest : public ::testing::TestWithParam<LongHostCase> {};

TEST_P(LongHostTest, FailsCleanlyWithoutRepeatingThePassword) {
  if (!OnlyLoopbackNetwork()) {
    GTEST_SKIP() << "this process is not in a network namespace of its own, "
                    "so looking up a name could leave this machine; run the "
                    "suite under `unshare -n` to test this";
  }
  for (const char* scheme : {"http", "https"}) {
    const std::string url = std::string(scheme) + "://user:" + _password + "@" +
                            GetParam().host + ":" +
                            std::to_string(Echo().port()) + "/";

    CallOutcome outcome = Attempt("GET", url, {});

    EXPECT_TRUE(FailedInClient(outcome)) << scheme;
    EXPECT_EQ(std::string::npos, outcome.failure.find(_password))
        << outcome.failure;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LongHostTest, ::testing::ValuesIn(_longHosts),
    [](const ::testing::TestParamInfo<LongHostCase>& info) {
      return CaseName(info.param.label);
    });

// Malformed UTF-8 in the caller's arguments (the C locale counts as UTF-8):
// each maximal ill-formed part becomes one U+FFFD, the rest arrives as it
// was given.
struct InvalidBytesCase {
  const char* label;
  std::string bytes;
  std::string expected;
};

const InvalidBytesCase _invalidBytes[] = {
    {"lone continuation byte", "a\x80z", "a" + _replacement + "z"},
    {"byte never used", "a\xFEz", "a" + _replacement + "z"},
    {"truncated at the end", "a\xC3", "a" + _replacement},
    {"overlong slash", "a\xC0\xAFz", "a" + _replacement + _replacement + "z"},
    {"surrogate", "a\xED\xA0\x80z",
     "a" + _replacement + _replacement + _replacement + "z"},
    {"above the last code point", "a\xF4\x90\x80\x80z",
     "a" + _replacement + _replacement + _replacement + _replacement + "z"},
    {"valid neighbours kept", "\xC3\xA9\xFF\xE2\x82\xAC",
     "\xC3\xA9" + _replacement + "\xE2\x82\xAC"},
};

class InvalidArgumentBytesTest
    : public ::testing::TestWithParam<InvalidBytesCase> {};

TEST_P(InvalidArgumentBytesTest, BecomeReplacementCharactersOnTheWire) {
  EchoedCall call = CallEchoServer("POST", "/invalid/" + GetParam().bytes,
                                   {{"X-Value", GetParam().bytes}},
                                   "{\"v\":\"" + GetParam().bytes + "\"}");

  ASSERT_TRUE(Returned(call.outcome));
  ASSERT_EQ(1u, call.requestsArrived);
  EXPECT_EQ("{\"v\":\"" + GetParam().expected + "\"}", call.wire.body);
  EXPECT_EQ(std::vector<std::string>{GetParam().expected},
            call.wire.values("X-Value"));
  std::string encodedPath = "/invalid/";
  for (unsigned char c : GetParam().expected) {
    static const char digits[] = "0123456789ABCDEF";
    if (c < 0x80) {
      encodedPath += static_cast<char>(c);
    } else {
      encodedPath += {'%', digits[c >> 4], digits[c & 0x0F]};
    }
  }
  EXPECT_EQ(encodedPath, call.wire.target);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, InvalidArgumentBytesTest, ::testing::ValuesIn(_invalidBytes),
    [](const ::testing::TestParamInfo<InvalidBytesCase>& info) {
      return CaseName(info.param.label);
    });

// Response bodies whose bytes do not fit the charset they name.
struct ResponseBytesCase {
  const char* label;
  std::string contentType;
  std::string bytes;
  std::string expected;  // in UTF-8
};

const ResponseBytesCase _responseBytes[] = {
    {"utf16le odd length", "text/plain; charset=utf-16le", "\xE9\x00\xAC"s,
     "\xC3\xA9" + _replacement},
    {"utf16be odd length", "text/plain; charset=utf-16be", "\x00\xE9\x20"s,
     "\xC3\xA9" + _replacement},
    {"utf16 bom odd length", "text/plain", "\xFF\xFE\xE9\x00\x41"s,
     "\xC3\xA9" + _replacement},
    {"utf16le lone high surrogate", "text/plain; charset=utf-16le",
     "\x00\xD8\x41\x00"s, _replacement + "A"},
    {"utf16le lone low surrogate", "text/plain; charset=utf-16le",
     "\x41\x00\x00\xDC"s, "A" + _replacement},
    {"utf8 overlong", "text/plain; charset=utf-8", "a\xC0\xAF",
     "a" + _replacement + _replacement},
    {"utf8 surrogate", "application/json", "\"\xED\xA0\x80\"",
     "\"" + _replacement + _replacement + _replacement + "\""},
    {"utf8 truncated at the end", "text/plain", "ok\xE2", "ok" + _replacement},
};

class InvalidResponseBytesTest
    : public ::testing::TestWithParam<ResponseBytesCase> {};

TEST_P(InvalidResponseBytesTest, BecomeReplacementCharacters) {
  FaultServer server;
  server.route(
      "/text",
      {"HTTP/1.1 200 OK\r\nContent-Type: " + GetParam().contentType +
           "\r\nContent-Length: " + std::to_string(GetParam().bytes.size()) +
           "\r\n\r\n" + GetParam().bytes,
       FaultReply::Trigger::request, FaultReply::Pace::whole,
       FaultReply::Ending::close});

  CallOutcome outcome = Attempt("GET", server.url("/text"), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ(GetParam().expected, outcome.body);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, InvalidResponseBytesTest, ::testing::ValuesIn(_responseBytes),
    [](const ::testing::TestParamInfo<ResponseBytesCase>& info) {
      return CaseName(info.param.label);
    });

// Charset names that no decoder knows, or that would instruct iconv
// rather than name an encoding.
class UnknownCharsetTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownCharsetTest, FailsInTheClient) {
  FaultServer server;
  server.route("/text",
               {std::string("HTTP/1.1 200 OK\r\nContent-Type: text/plain; "
                            "charset=") +
                    GetParam() + "\r\nContent-Length: 3\r\n\r\nabc",
                FaultReply::Trigger::request, FaultReply::Pace::whole,
                FaultReply::Ending::close});

  EXPECT_TRUE(FailedInClient(Attempt("GET", server.url("/text"), {})));
}

INSTANTIATE_TEST_SUITE_P(Charsets, UnknownCharsetTest,
                         ::testing::Values("x-no-such-charset",
                                           "UTF-8//TRANSLIT", "UTF-8//IGNORE",
                                           "\"utf-8 \"", "utf-8,latin1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
}  // namespace varnholt_test

// Calls that the library refuses before anything goes over the wire: an
// unknown method, a header name that is not an HTTP token (reported before
// an unknown method), and URLs other than absolute http:// and https://
// ones. The echo server is the target wherever it can be, so the test can
// see that nothing reached it.

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoServer.h"
#include "LoopbackServers.h"
#include "LoopbackSocket.h"

namespace varnholt_test {
namespace {

using namespace std::string_literals;

// Tables of bad methods, header names and URLs are run through Attempt, and each test checks the
// CallOutcome that comes back. Where the echo server is the target, the test reads its
// connectionCount before the call and again afterwards; equal counts show that the refusal came
// before any connection to it. The fixtures reach that one shared server through EchoServerAccess,
// and CaseName turns the cases' labels into test names.
const std::string _unknownMethod = "Http Request: unknown method";

// Kept apart from the GoogleTest base so that fixtures with different parameter types can share
// it. The server outlives a single test, so its counts are compared as before and after, not with
// fixed numbers.
class EchoServerAccess {
 protected:
  EchoServer& echo() { return LoopbackServers::Get().echo(); }
};

struct MethodCase {
  const char* label;
  std::string method;
};

// The two NUL cases need the s suffix. "POST\0x"s is six characters long, while a plain literal
// would be cut to "POST", a method that the library knows.
const MethodCase _unknownMethods[] = {
    {"lower case get", "get"},
    {"mixed case Post", "Post"},
    {"lower case delete", "delete"},
    {"PUT", "PUT"},
    {"PATCH", "PATCH"},
    {"HEAD", "HEAD"},
    {"OPTIONS", "OPTIONS"},
    {"empty", ""},
    {"POST nul x", "POST\0x"s},
    {"GET nul", "GET\0"s},
    {"leading space", " GET"},
    {"trailing space", "GET "},
    {"longer", "DELETEX"},
    {"prefix", "POS"},
};

class UnknownMethodTest : public EchoServerAccess,
                          public ::testing::TestWithParam<MethodCase> {};

TEST_P(UnknownMethodTest, IsRefusedBeforeAnythingIsSent) {
  std::size_t connections = echo().connectionCount();

  // The URL, header and body are all acceptable here, which leaves the method as the one reason to
  // refuse.
  CallOutcome outcome =
      Attempt(GetParam().method, echo().url("/refused/method"),
              {{"X-Valid", "accepted first"}}, "{}");

  EXPECT_TRUE(FailedWith(outcome, _unknownMethod));
  EXPECT_EQ(connections, echo().connectionCount())
      << "the echo server was reached";
}

INSTANTIATE_TEST_SUITE_P(Methods, UnknownMethodTest,
                         ::testing::ValuesIn(_unknownMethods),
                         [](const ::testing::TestParamInfo<MethodCase>& info) {
                           return CaseName(info.param.label);
                         });

// The method is checked before the URL or the connection is looked at.
class UnknownMethodBeforeUrlTest
    : public EchoServerAccess,
      public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownMethodBeforeUrlTest, UnknownMethodIsReported) {
  RefusingPort refusing;
  std::string url = GetParam();
  // "refused" is a marker, not a URL: the port is known only at run time, so the real URL is built
  // here. The other parameters are passed on as they stand.
  if (url == "refused") {
    url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  }

  EXPECT_TRUE(FailedWith(Attempt("PUT", url, {}, ""), _unknownMethod));
}

INSTANTIATE_TEST_SUITE_P(BadUrls, UnknownMethodBeforeUrlTest,
                         ::testing::Values("not a url", "file:///etc/passwd",
                                           "", "refused"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

struct HeaderNameCase {
  const char* label;
  std::string name;
};

// Here too the s suffix matters: without it "X\0Nul" would shrink to "X", a valid name.
const HeaderNameCase _refusedNames[] = {
    {"space", "Bad Name"},
    {"crlf injection", "X\r\nInjected"},
    {"line feed", "X-Trailing\n"},
    {"empty", ""},
    {"colon", "X:Colon"},
    {"trailing colon", "X-Name:"},
    {"nul", "X\0Nul"s},
    {"non ascii", "Caf\xC3\xA9"},
    {"latin1 byte", "X\xE9"},
    {"tab", "X\tTab"},
    {"delete", "X\x7f"},
    {"parenthesis", "(paren)"},
    {"slash", "X/Slash"},
    {"at sign", "X@Y"},
    {"quote", "X\"Y"},
};

class RefusedHeaderNameTest
    : public EchoServerAccess,
      public ::testing::TestWithParam<std::tuple<HeaderNameCase, const char*>> {
};

TEST_P(RefusedHeaderNameTest, FailsInTheClientBeforeTheMethodIsChecked) {
  const std::string& name = std::get<0>(GetParam()).name;
  const std::string method = std::get<1>(GetParam());
  std::size_t connections = echo().connectionCount();

  // Valid headers stand beside the bad one, so a single bad name has to refuse the whole call.
  CallOutcome outcome =
      Attempt(method, echo().url("/refused/header"),
              {{"A-Valid", "1"}, {name, "value"}, {"Z-Valid", "2"}}, "{}");

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_EQ(connections, echo().connectionCount())
      << "the echo server was reached";
}

// 15 names times 5 methods give 75 tests. "PUT" and "get" are unknown methods, and with them the
// expected failure is still the one that GET gets.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedHeaderNameTest,
    ::testing::Combine(::testing::ValuesIn(_refusedNames),
                       ::testing::Values("GET", "POST", "DELETE", "PUT",
                                         "get")),
    [](const ::testing::TestParamInfo<RefusedHeaderNameTest::ParamType>& info) {
      // Each label occurs once per method, so the method is added to keep the names unique, as
      // GoogleTest requires.
      return CaseName(std::get<0>(info.param).label) + "_" +
             std::get<1>(info.param);
    });

struct UrlCase {
  const char* label;
  // "ECHO" stands for the echo server's port.
  std::string url;
};

// In the NUL cases the text before the NUL is a valid echo server URL. Code that stopped reading
// at the NUL would therefore reach the server, and the connection count would show it.
const UrlCase _refusedUrls[] = {
    {"not a url", "not a url"},
    {"empty", ""},
    {"file", "file:///etc/passwd"},
    {"ftp", "ftp://127.0.0.1:ECHO/"},
    {"dict", "dict://127.0.0.1:ECHO/word"},
    {"gopher", "gopher://127.0.0.1:ECHO/1"},
    {"no scheme", "127.0.0.1:ECHO/no-scheme"},
    {"scheme relative", "//127.0.0.1:ECHO/no-scheme"},
    {"nul in path", "http://127.0.0.1:ECHO/\0.elsewhere.example/"s},
    {"nul after port", "http://127.0.0.1:ECHO\0.elsewhere.example/"s},
    {"no host", "http://"},
    {"empty host", "http:///path"},
};

class RefusedUrlTest : public EchoServerAccess,
                       public ::testing::TestWithParam<UrlCase> {};

TEST_P(RefusedUrlTest, FailsInTheClientWithoutReachingAnyServer) {
  std::string url = GetParam().url;
  std::size_t port = url.find("ECHO");
  if (port != std::string::npos) {
    url.replace(port, 4, std::to_string(echo().port()));
  }
  std::size_t connections = echo().connectionCount();

  CallOutcome outcome = Attempt("GET", url, {}, "");

  EXPECT_TRUE(FailedInClient(outcome));
  EXPECT_EQ(connections, echo().connectionCount())
      << "the echo server was reached";
}

INSTANTIATE_TEST_SUITE_P(Urls, RefusedUrlTest,
                         ::testing::ValuesIn(_refusedUrls),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                           return CaseName(info.param.label);
                         });

}  // namespace
}  // namespace varnholt_test

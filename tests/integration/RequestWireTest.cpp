// What goes over the wire, as the echo server received it: the request
// line, the caller's headers (escaped values, map order, empty values,
// replacing the client's own), POST bodies, ignored GET and DELETE bodies
// and percent-encoded URLs.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "EchoedCall.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

using namespace std::string_literals;

// Calls go through CallEchoServer, whose EchoedCall holds the caller's outcome, the raw request,
// its parsed form and the number of requests that arrived. Tests assert EchoedOnce first, since
// the parsed request says nothing useful unless exactly one arrived, and then compare its parts
// with the expected ones. Comparing a header's values with a one-entry vector checks the value and
// also that the header was sent just once. The tables pair what the caller passes with what must
// arrive.
const char* const _methods[] = {"GET", "POST", "DELETE"};

// Folds ASCII letters only, so the result doesn't depend on the locale. "Application/JSON;
// charset=UTF-8" becomes "application/json;charset=utf-8", which leaves LabelledAsJson few
// spellings to compare.
std::string LowerWithoutSpaces(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c != ' ' && c != '\t') {
      result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return result;
}

// A POST's content is "application/json"; naming its charset, UTF-8, is
// allowed.
::testing::AssertionResult LabelledAsJson(const WireRequest& wire) {
  std::vector<std::string> types = wire.values("Content-Type");
  // A repeated Content-Type fails even if both values are right.
  if (types.size() != 1) {
    return ::testing::AssertionFailure() << "expected one Content-Type, got "
                                         << ::testing::PrintToString(types);
  }
  std::string type = LowerWithoutSpaces(types.front());
  // The charset may be written with or without quotes; both forms mean the same in HTTP.
  if (type == "application/json" || type == "application/json;charset=utf-8" ||
      type == "application/json;charset=\"utf-8\"") {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "Content-Type is \"" << types.front() << "\"";
}

// The request carried no body at all.
::testing::AssertionResult WithoutBody(const EchoedCall& call) {
  std::vector<std::string> lengths = call.wire.values("Content-Length");
  // A missing Content-Length and a single "0" both pass; two headers of "0" do not, because the
  // whole list is compared.
  bool lengthSaysNone =
      lengths.empty() || lengths == std::vector<std::string>{"0"};
  // The size test has to come first: for fewer than four bytes, size() - 4 would wrap round and
  // compare would throw. Ending in the blank line shows that no byte followed the head, whatever
  // the headers claim.
  bool headEndsRequest =
      call.raw.size() >= 4 &&
      call.raw.compare(call.raw.size() - 4, 4, "\r\n\r\n") == 0;
  if (call.wire.body.empty() && !call.wire.chunked && lengthSaysNone &&
      headEndsRequest) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the request carried a body: "
                                       << ::testing::PrintToString(call.raw);
}

// Every call here must reach the echo server exactly once and get its own
// request back.
::testing::AssertionResult EchoedOnce(const EchoedCall& call) {
  // Checked before the status and body, which are worth comparing only when the call returned.
  if (!call.outcome.returned) {
    return ::testing::AssertionFailure()
           << "expected a result, got " << call.outcome;
  }
  if (call.requestsArrived != 1) {
    return ::testing::AssertionFailure()
           << call.requestsArrived
           << " requests reached the echo server, expected one";
  }
  // The echo server answers with the request's own bytes, so a body equal to raw shows that this
  // call got its own answer and that the response came through unchanged.
  if (call.outcome.status != 200 || call.outcome.body != call.raw) {
    return ::testing::AssertionFailure()
           << "the echo of " << ::testing::PrintToString(call.raw)
           << " came back as " << call.outcome;
  }
  return ::testing::AssertionSuccess();
}

class RequestLineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RequestLineTest, NamesMethodTargetAndHttp11) {
  // The same body is passed for each method, so the request line is also checked for GET and
  // DELETE calls that were given one.
  EchoedCall call =
      CallEchoServer(GetParam(), "/wire/request-line?x=1", {}, "{}");

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ(GetParam(), call.wire.method);
  EXPECT_EQ("/wire/request-line?x=1", call.wire.target);
  EXPECT_EQ("HTTP/1.1", call.wire.version);
  EXPECT_FALSE(call.wire.has("Expect"));
}

INSTANTIATE_TEST_SUITE_P(EachMethod, RequestLineTest,
                         ::testing::ValuesIn(_methods));

struct EscapingCase {
  const char* label;
  std::string value;
  std::string onTheWire;
};

// Control bytes become a percent sign and two lower-case hex digits: "a\r\nb" arrives as
// "a%0d%0ab". Tab is the exception, and a percent sign in the value is left alone, so the escaping
// can't be reversed. The "\x7f" literal is split because "b" is a hex digit and would be read as
// part of the escape.
const EscapingCase _escapingCases[] = {
    {"crlf", "a\r\nb", "a%0d%0ab"},
    {"injected header", "x\r\nX-Injected: 1", "x%0d%0aX-Injected: 1"},
    {"line feed", "x\ny: 2", "x%0ay: 2"},
    {"tab", "a\tb", "a\tb"},
    {"nul", "a\0b"s, "a%00b"},
    {"delete",
     "a\x7f"
     "b",
     "a%7fb"},
    {"low controls", "\x01-\x1f", "%01-%1f"},
    {"escape sequence", "\x1b[31mred", "%1b[31mred"},
    {"percent", "100%", "100%"},
    {"printable", "Bearer abc.DEF_123 ~!@#$^&*()=+[]{};:'\",<>/?|\\",
     "Bearer abc.DEF_123 ~!@#$^&*()=+[]{};:'\",<>/?|\\"},
};

class HeaderEscapingTest : public ::testing::TestWithParam<EscapingCase> {};

TEST_P(HeaderEscapingTest, ValueArrivesEscapedAsOneHeaderLine) {
  // A baseline without the extra header: it gives the number of headers that the client sends by
  // itself, so the test needs no fixed count.
  EchoedCall plain = CallEchoServer("GET", "/wire/escaping", {});
  EchoedCall call =
      CallEchoServer("GET", "/wire/escaping", {{"X-Probe", GetParam().value}});

  ASSERT_TRUE(EchoedOnce(plain));
  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ(std::vector<std::string>{GetParam().onTheWire},
            call.wire.values("X-Probe"));
  // The value added one header line and no more.
  EXPECT_EQ(plain.wire.headers.size() + 1, call.wire.headers.size())
      << ::testing::PrintToString(call.raw);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HeaderEscapingTest, ::testing::ValuesIn(_escapingCases),
    [](const ::testing::TestParamInfo<EscapingCase>& info) {
      return CaseName(info.param.label);
    });

TEST(RequestHeadersTest, EmptyValueIsStillSent) {
  EchoedCall call =
      CallEchoServer("GET", "/wire/empty-value", {{"X-Empty", ""}});

  ASSERT_TRUE(EchoedOnce(call));
  // values gives {""} for a header sent with an empty value; a header left out would not match
  // that one empty entry.
  EXPECT_EQ(std::vector<std::string>{""}, call.wire.values("X-Empty"))
      << ::testing::PrintToString(call.raw);
}

TEST(RequestHeadersTest, GoOutInTheMapsOrder) {
  // The names mix upper and lower case so that the map's ordering shows.
  const Headers headers = {{"Zulu", "1"},  {"alpha", "2"}, {"Mike", "3"},
                           {"bravo", "4"}, {"X-1", "5"},   {"x-2", "6"}};

  EchoedCall call = CallEchoServer("GET", "/wire/order", headers);

  ASSERT_TRUE(EchoedOnce(call));
  std::vector<std::string> expected;
  // Built by walking the map and not by repeating the literal's order, so the test holds for
  // whatever comparison Headers uses.
  for (const auto& header : headers) {
    expected.push_back(header.first + ": " + header.second);
  }
  std::vector<std::string> sent;
  for (const auto& header : call.wire.headers) {
    // Skips the headers that the client adds by itself; only the caller's take part in the order.
    if (headers.count(header.first) == 1) {
      sent.push_back(header.first + ": " + header.second);
    }
  }
  EXPECT_EQ(expected, sent);
}

TEST(RequestHeadersTest, TokenNamesAreAccepted) {
  // All fifteen punctuation characters that HTTP allows in a token, then the first and last digit
  // and letter of each case.
  const std::string name = "!#$%&'*+-.^_`|~09AZaz";

  EchoedCall call = CallEchoServer("GET", "/wire/token", {{name, "token"}});

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ(std::vector<std::string>{"token"}, call.wire.values(name));
}

class DefaultUserAgentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DefaultUserAgentTest, NamesTheLibraryAndItsVersion) {
  EchoedCall call = CallEchoServer(GetParam(), "/wire/user-agent", {}, "{}");

  ASSERT_TRUE(EchoedOnce(call));
  // VARNHOLT_VERSION must be a string literal, as the compiler joins it to "Varnholt/".
  EXPECT_EQ(std::vector<std::string>{"Varnholt/" VARNHOLT_VERSION},
            call.wire.values("User-Agent"))
      << ::testing::PrintToString(call.raw);
}

INSTANTIATE_TEST_SUITE_P(EachMethod, DefaultUserAgentTest,
                         ::testing::ValuesIn(_methods));

struct ReplacementCase {
  const char* method;
  const char* name;
  const char* value;
};

// Names in unusual case show that a header is replaced whatever its spelling; otherwise both the
// client's and the caller's would arrive. The empty USER-AGENT must arrive empty and not bring
// back the default.
const ReplacementCase _replacementCases[] = {
    {"POST", "Content-Type", "application/merge-patch+json"},
    {"POST", "content-type", "text/plain; charset=utf-8"},
    {"GET", "Accept", "text/csv"},
    {"GET", "accept", "application/problem+json"},
    {"GET", "Accept-Encoding", "identity"},
    {"DELETE", "User-Agent", "varnholt-integration-test/1"},
    {"POST", "user-agent", "varnholt-integration-test/2"},
    {"GET", "USER-AGENT", ""},
};

class HeaderReplacementTest : public ::testing::TestWithParam<ReplacementCase> {
};

TEST_P(HeaderReplacementTest, CallersHeaderReplacesTheClientsOwn) {
  const ReplacementCase& replacement = GetParam();

  EchoedCall call =
      CallEchoServer(replacement.method, "/wire/replacement",
                     {{replacement.name, replacement.value}}, "{}");

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ(std::vector<std::string>{replacement.value},
            call.wire.values(replacement.name))
      << ::testing::PrintToString(call.raw);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderReplacementTest, ::testing::ValuesIn(_replacementCases),
    [](const ::testing::TestParamInfo<ReplacementCase>& info) {
      // The index keeps the names unique even if a method and header name occur together more than
      // once.
      return std::string(info.param.method) + "_" + CaseName(info.param.name) +
             "_" + std::to_string(info.index);
    });

struct PostBodyCase {
  const char* label;
  std::string body;
  std::string onTheWire;
};

// In "1\0002" the octal escape takes three digits, so the text is "1", a NUL and "2". The NUL
// cases check that the body is not cut there.
const PostBodyCase _postBodyCases[] = {
    {"json", R"({"name":"x","list":[1,2,3]})",
     R"({"name":"x","list":[1,2,3]})"},
    {"empty", "", ""},
    {"embedded nul", "{\"a\":\"1\0002\"}\0tail"s, "{\"a\":\"1\0002\"}\0tail"s},
    {"utf8", "{\"text\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E\"}",
     "{\"text\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E\"}"},
    // In the C locale's UTF-8 an invalid byte becomes U+FFFD.
    {"invalid utf8", "{\"a\":\"\xFF\"}", "{\"a\":\"\xEF\xBF\xBD\"}"},
    {"not json", "plain text, not parsed", "plain text, not parsed"},
};

class PostBodyTest : public ::testing::TestWithParam<PostBodyCase> {};

TEST_P(PostBodyTest, IsSentWholeAsJson) {
  EchoedCall call =
      CallEchoServer("POST", "/wire/post-body", {}, GetParam().body);

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ("POST", call.wire.method);
  EXPECT_EQ(GetParam().onTheWire, call.wire.body);
  EXPECT_FALSE(call.wire.chunked);
  // The length counts the bytes sent, not those passed in: in the invalid UTF-8 case one byte
  // becomes three, so 9 bytes go in and "11" is expected.
  EXPECT_EQ(
      std::vector<std::string>{std::to_string(GetParam().onTheWire.size())},
      call.wire.values("Content-Length"));
  EXPECT_TRUE(LabelledAsJson(call.wire));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PostBodyTest, ::testing::ValuesIn(_postBodyCases),
    [](const ::testing::TestParamInfo<PostBodyCase>& info) {
      return CaseName(info.param.label);
    });

TEST(PostBodyTest, TwoMebibytesGoOutWithoutExpectContinue) {
  std::string body = "{\"data\":\"";
  // Stops two bytes short of 2 MiB, at 2097150, and the closing quote and brace bring the body to
  // exactly 2097152 bytes. The running alphabet lets most lost or shifted pieces show up in the
  // comparison.
  for (int i = 0; body.size() < 2 * 1024 * 1024 - 2; ++i) {
    body += static_cast<char>('a' + i % 26);
  }
  body += "\"}";

  EchoedCall call = CallEchoServer("POST", "/wire/large-post", {}, body);

  ASSERT_TRUE(EchoedOnce(call));
  // With an Expect header a client may hold the body back until the server answers 100.
  EXPECT_FALSE(call.wire.has("Expect"))
      << ::testing::PrintToString(call.wire.values("Expect"));
  EXPECT_EQ(std::vector<std::string>{std::to_string(body.size())},
            call.wire.values("Content-Length"));
  // EXPECT_TRUE with sizes keeps two bodies of 2 MiB out of the failure message, which EXPECT_EQ
  // would print.
  EXPECT_TRUE(call.wire.body == body)
      << "the body arrived with " << call.wire.body.size()
      << " bytes instead of " << body.size();
}

class IgnoredBodyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IgnoredBodyTest, BodyIsNotSent) {
  // Both calls use the same target and no headers, so the body argument is the only difference
  // between them.
  EchoedCall withBody =
      CallEchoServer(GetParam(), "/wire/ignored", {}, R"({"ignored":true})");
  EchoedCall withoutBody = CallEchoServer(GetParam(), "/wire/ignored", {}, "");

  ASSERT_TRUE(EchoedOnce(withBody));
  ASSERT_TRUE(EchoedOnce(withoutBody));
  EXPECT_TRUE(WithoutBody(withBody));
  // An ignored body must leave no trace in the head either, such as a Content-Type or a length.
  EXPECT_EQ(withoutBody.wire.headers, withBody.wire.headers);
}

INSTANTIATE_TEST_SUITE_P(GetAndDelete, IgnoredBodyTest,
                         ::testing::Values("GET", "DELETE"));

class ThreeParameterWireTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreeParameterWireTest, SendsWhatAnEmptyBodySends) {
  const Headers headers = {{"X-Overload", "three"}};

  // The calls differ only in whether a body argument is given, so any difference on the wire would
  // come from the overload.
  EchoedCall three = CallEchoServer(GetParam(), "/wire/overload", headers);
  EchoedCall four = CallEchoServer(GetParam(), "/wire/overload", headers, "");

  ASSERT_TRUE(EchoedOnce(three));
  ASSERT_TRUE(EchoedOnce(four));
  EXPECT_EQ(four.wire.method, three.wire.method);
  EXPECT_EQ(four.wire.target, three.wire.target);
  EXPECT_EQ(four.wire.headers, three.wire.headers);
  EXPECT_EQ(four.wire.body, three.wire.body);
}

INSTANTIATE_TEST_SUITE_P(EachMethod, ThreeParameterWireTest,
                         ::testing::ValuesIn(_methods));

TEST(ThreeParameterWireTest, PostSendsEmptyJsonContent) {
  EchoedCall call = CallEchoServer("POST", "/wire/empty-post", {});

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ("POST", call.wire.method);
  // Stricter than WithoutBody, which also accepts a missing length: an empty POST has to state
  // "0".
  EXPECT_EQ(std::vector<std::string>{"0"}, call.wire.values("Content-Length"));
  EXPECT_TRUE(LabelledAsJson(call.wire));
  EXPECT_EQ("", call.wire.body);
}

struct UrlEncodingCase {
  const char* label;
  std::string target;
  std::string onTheWire;
};

// Each UTF-8 byte outside ASCII becomes one escape with upper-case digits, unlike in header
// values: e acute is C3 A9 and arrives as "%C3%A9". A space becomes "%20" in the query too, not
// "+", while "?", "&" and "=" keep their meaning.
const UrlEncodingCase _urlEncodingCases[] = {
    {"space and e acute in path", "/a b/\xC3\xA9", "/a%20b/%C3%A9"},
    {"query", "/search?q=a b&n=\xC3\xA9", "/search?q=a%20b&n=%C3%A9"},
    {"euro and clef", "/\xE2\x82\xAC/\xF0\x9D\x84\x9E",
     "/%E2%82%AC/%F0%9D%84%9E"},
    {"plain", "/plain/path.json?x=1&y=two", "/plain/path.json?x=1&y=two"},
};

class UrlEncodingTest : public ::testing::TestWithParam<UrlEncodingCase> {};

TEST_P(UrlEncodingTest, PathAndQueryArrivePercentEncodedAsUtf8) {
  EchoedCall call = CallEchoServer("GET", GetParam().target, {});

  ASSERT_TRUE(EchoedOnce(call));
  EXPECT_EQ(GetParam().onTheWire, call.wire.target);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlEncodingTest, ::testing::ValuesIn(_urlEncodingCases),
    [](const ::testing::TestParamInfo<UrlEncodingCase>& info) {
      return CaseName(info.param.label);
    });

// Calls one after another on the same thread: each sends only what it was
// given, nothing of the call before.
TEST(CallSequenceTest, NothingCarriesOverFromTheCallBefore) {
  // Goes first and sets what could stick to a later call: a header of its own, replaced
  // Content-Type and Accept headers, and a body.
  EchoedCall post = CallEchoServer("POST", "/sequence/post",
                                   {{"X-First", "1"},
                                    {"Content-Type", "text/plain"},
                                    {"Accept", "text/csv"}},
                                   "first body");
  EchoedCall get = CallEchoServer("GET", "/sequence/get", {}, "ignored");
  EchoedCall del = CallEchoServer("DELETE", "/sequence/delete", {}, "ignored");
  EchoedCall emptyPost = CallEchoServer("POST", "/sequence/empty-post", {});

  ASSERT_TRUE(EchoedOnce(post));
  ASSERT_TRUE(EchoedOnce(get));
  ASSERT_TRUE(EchoedOnce(del));
  ASSERT_TRUE(EchoedOnce(emptyPost));
  EXPECT_EQ("first body", post.wire.body);
  EXPECT_EQ("GET", get.wire.method);
  EXPECT_EQ("DELETE", del.wire.method);
  EXPECT_EQ("POST", emptyPost.wire.method);
  EXPECT_TRUE(WithoutBody(get));
  EXPECT_TRUE(WithoutBody(del));
  for (const EchoedCall* later : {&get, &del, &emptyPost}) {
    EXPECT_FALSE(later->wire.has("X-First")) << later->raw;
    // The client may send an Accept of its own, so only the first call's value is ruled out, not
    // the header.
    EXPECT_NE(std::vector<std::string>{"text/csv"},
              later->wire.values("Accept"))
        << later->raw;
  }
  // Checked for GET alone among these, as an empty POST rightly has a Content-Type, its own JSON
  // one, which is checked below.
  EXPECT_FALSE(get.wire.has("Content-Type")) << get.raw;
  EXPECT_EQ(std::vector<std::string>{"0"},
            emptyPost.wire.values("Content-Length"));
  EXPECT_TRUE(LabelledAsJson(emptyPost.wire));
}

TEST(CookieTest, NoCookieIsKeptBetweenCalls) {
  EchoedCall first = CallEchoServer("GET", "/set-cookie", {});
  // Has to follow the call to /set-cookie, since a kept cookie could only show in a later request.
  EchoedCall second = CallEchoServer("GET", "/wire/after-cookie", {});

  ASSERT_TRUE(EchoedOnce(first));
  ASSERT_TRUE(EchoedOnce(second));
  EXPECT_FALSE(second.wire.has("Cookie"))
      << ::testing::PrintToString(second.raw);
}

}  // namespace
}  // namespace varnholt_test

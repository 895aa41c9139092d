// Text across the interface: response bodies decoded from their charset,
// else a byte-order mark, else UTF-8; written in the calling thread's
// locale, else the environment's, where C counts as UTF-8; and arguments
// read in the environment's locale.

#include <locale.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "EchoedCall.h"
#include "EnvironmentOverride.h"
#include "LoopbackServers.h"
#include "LoopbackSocket.h"
#include "NginxServer.h"

namespace varnholt_test {
namespace {

using namespace std::string_literals;

NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }

// Calls on a thread of its own whose locale is `locale`.
CallOutcome AttemptInLocale(locale_t locale, const std::string& url) {
  CallOutcome outcome;
  std::thread caller([&] {
    locale_t previous = uselocale(locale);
    outcome = Attempt("GET", url, {});
    uselocale(previous);
  });
  caller.join();
  return outcome;
}

struct TextCase {
  const char* route;
  std::string expected;
};

std::string TextCaseName(const ::testing::TestParamInfo<TextCase>& info) {
  return CaseName(info.param.route);
}

// Expected in UTF-8, the C locale's encoding here.
const TextCase _decodedTexts[] = {
    {"/text/latin1", "caf\xC3\xA9"},
    {"/text/latin1-quoted", "caf\xC3\xA9"},
    // The charset wins: these bytes are read as Latin-1, not as a BOM.
    {"/text/latin1-with-bom", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"},
    {"/text/utf8", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/utf8-polish",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA"},
    {"/text/utf8-invalid",
     "a\xEF\xBF\xBD"
     "b"},
    {"/text/utf16le", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/no-charset", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/bom-utf8", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/bom-utf16le", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/bom-utf16be", "\xC3\xA9\xE2\x82\xAC"},
    {"/text/bom-utf32le", "\xC3\xA9\xE2\x82\xAC"},
};

class DecodedBodyTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodedBodyTest, ArrivesAsUtf8InTheCLocale) {
  CallOutcome outcome =
      Attempt("GET", Nginx().url(Listener::http, GetParam().route), {});

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  EXPECT_EQ(GetParam().expected, outcome.body);
}

INSTANTIATE_TEST_SUITE_P(Routes, DecodedBodyTest,
                         ::testing::ValuesIn(_decodedTexts), TextCaseName);

TEST(ResponseTextTest, UnknownCharsetFailsInTheClient) {
  EXPECT_TRUE(FailedInClient(Attempt(
      "GET", Nginx().url(Listener::http, "/text/unknown-charset"), {})));
}

// Expected in Latin-1: characters it lacks become "?", with no look-alikes.
const TextCase _latin1Texts[] = {
    {"/text/utf8", "\xE9?"},
    {"/text/latin1", "caf\xE9"},
    {"/text/utf8-polish",
     "?\xF3"
     "d?"},
    {"/text/bom-utf16be", "\xE9?"},
    {"/method", R"({"method":"GET"})"},
};

class Latin1ThreadTest : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { latin1_ = LoopbackServers::Get().latin1Locale(); }
  locale_t latin1_ = nullptr;
};

TEST_P(Latin1ThreadTest, BodyArrivesInTheThreadsEncoding) {
  CallOutcome outcome =
      AttemptInLocale(latin1_, Nginx().url(Listener::https, GetParam().route));

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(GetParam().expected, outcome.body);
}

INSTANTIATE_TEST_SUITE_P(Routes, Latin1ThreadTest,
                         ::testing::ValuesIn(_latin1Texts), TextCaseName);

TEST_F(Latin1ThreadTest, FailureTextArrivesToo) {
  RefusingPort refusing;

  EXPECT_TRUE(FailedInClient(AttemptInLocale(
      latin1_, "http://127.0.0.1:" + std::to_string(refusing.port()) + "/")));
}

// The environment names the Latin-1 locale (LOCPATH, LC_ALL) for one test.
class Latin1EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded before LOCPATH points elsewhere.
    utf8_ = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    environment_.set("LOCPATH", LoopbackServers::Get().localeDirectory());
    environment_.set("LC_ALL", LoopbackServers::latin1LocaleName);
  }
  void TearDown() override {
    if (utf8_ != nullptr) {
      freelocale(utf8_);
    }
  }

  EnvironmentOverride environment_;
  locale_t utf8_ = nullptr;
};

TEST_F(Latin1EnvironmentTest, ArgumentsAreReadAsLatin1AndSentAsUtf8) {
  EchoedCall call =
      CallEchoServer("POST", "/caf\xE9", {}, "{\"name\":\"caf\xE9\"}");

  ASSERT_TRUE(Returned(call.outcome));
  ASSERT_EQ(1u, call.requestsArrived);
  EXPECT_EQ("/caf%C3%A9", call.wire.target);
  const std::string utf8Body = "{\"name\":\"caf\xC3\xA9\"}";
  EXPECT_EQ(utf8Body, call.wire.body);
  EXPECT_EQ(std::vector<std::string>{std::to_string(utf8Body.size())},
            call.wire.values("Content-Length"));
}

TEST_F(Latin1EnvironmentTest, BodyArrivesInTheEnvironmentsEncodingOnACThread) {
  EchoedCall call = CallEchoServer("POST", "/latin1-environment", {},
                                   "{\"name\":\"caf\xE9\"}");

  ASSERT_TRUE(Returned(call.outcome));
  ASSERT_EQ(1u, call.requestsArrived);
  // The echo holds the body in UTF-8; it comes back in Latin-1.
  std::string expected = call.raw;
  std::string::size_type position = expected.find("caf\xC3\xA9");
  ASSERT_NE(std::string::npos, position) << call.raw;
  expected.replace(position, 5, "caf\xE9");
  EXPECT_EQ(expected, call.outcome.body);

  CallOutcome euro =
      Attempt("GET", Nginx().url(Listener::http, "/text/utf8"), {});
  ASSERT_TRUE(Returned(euro));
  EXPECT_EQ("\xE9?", euro.body);
}

TEST_F(Latin1EnvironmentTest, ThreadLocaleWinsOverTheEnvironment) {
  if (utf8_ == nullptr) {
    GTEST_SKIP() << "this machine has no C.UTF-8 locale";
  }

  CallOutcome outcome =
      AttemptInLocale(utf8_, Nginx().url(Listener::http, "/text/utf8"));

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", outcome.body);
}

}  // namespace
}  // namespace varnholt_test

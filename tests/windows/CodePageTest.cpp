// The text rules with the ANSI code pages 1252 and 1251: narrow text is read
// in the system's ANSI code page and sent as UTF-8; text comes back in the
// thread's ANSI code page, with no best fit, so a character the code page
// lacks becomes "?" rather than a look-alike.
//
// The test run (tests/windows/CMakeLists.txt) runs the tests of each code
// page with LC_ALL naming a locale of that code page, such as en_US.CP1252
// (Wine derives its ANSI code pages from the Unix locale), from the scratch
// LOCPATH that scripts/test-windows makes.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CallOutcome.h"
#include "CaseName.h"
#include "HexText.h"
#include "ServerUrl.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

// The code page that LC_ALL names after ".CP", or 0.
unsigned int ExpectedCodePage() {
  const char* locale = std::getenv("LC_ALL");
  if (locale == nullptr) return 0;
  const char* codeset = std::strstr(locale, ".CP");
  return codeset == nullptr ? 0
                            : static_cast<unsigned int>(std::atoi(codeset + 3));
}

class CodePageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0U, ExpectedCodePage())
        << "LC_ALL names no code page (such as en_US.CP1252)";
    ASSERT_EQ(ExpectedCodePage(), GetACP())
        << "the locale gives another code page";
  }
};

TEST_F(CodePageTest, TheThreadHasTheSystemsCodePage) {
  DWORD threadCodePage = 0;
  ASSERT_NE(0,
            GetLocaleInfoW(GetThreadLocale(),
                           LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<wchar_t*>(&threadCodePage),
                           sizeof threadCodePage / sizeof(wchar_t)));
  EXPECT_EQ(ExpectedCodePage(), threadCodePage);
}

struct TextCase {
  const char* what;
  unsigned int codePage;
  std::string narrow;  // in codePage
  std::string utf8;
};

// The cases of one code page: each code page's cases are instantiated under
// its own prefix (Cp1252/, Cp1251/), which the test run selects together
// with the matching locale.
template <typename Case>
std::vector<Case> CasesOf(const std::vector<Case>& all, unsigned int codePage) {
  std::vector<Case> cases;
  for (const Case& c : all) {
    if (c.codePage == codePage) cases.push_back(c);
  }
  return cases;
}

// Narrow text of the caller, read in the ANSI code page, on the wire in
// UTF-8: the body, a header value and the URL's path.
const std::vector<TextCase> _outgoing = {
    {"euro sign in 1252", 1252, "\x80", "\xE2\x82\xAC"},
    {"pound sign in 1252", 1252, "\xA3", "\xC2\xA3"},
    {"e acute in 1252", 1252, "caf\xE9", "caf\xC3\xA9"},
    {"euro sign in 1251", 1251, "\x88", "\xE2\x82\xAC"},
    {"Cyrillic in 1251", 1251, "\xE6\xE0\xF0", "\xD0\xB6\xD0\xB0\xD1\x80"},
    {"Je in 1251", 1251, "\xA3", "\xD0\x88"},
};

class OutgoingTextTest : public CodePageTest,
                         public testing::WithParamInterface<TextCase> {};

TEST_P(OutgoingTextTest, BodyIsSentAsUtf8) {
  const CallOutcome outcome =
      Attempt("POST", ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo-hex", {},
              GetParam().narrow);
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(HexEncoded(GetParam().utf8),
            HexEncoded(ParseEcho(HexDecoded(outcome.body)).body));
}

TEST_P(OutgoingTextTest, PathIsSentAsPercentEncodedUtf8) {
  const CallOutcome outcome = Attempt(
      "GET",
      ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/echo-hex/" + GetParam().narrow,
      {}, "");
  ASSERT_TRUE(Returned(outcome));
  std::string encoded = "/echo-hex/";
  for (const char c : GetParam().utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      encoded.push_back(c);
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      encoded += {'%', kDigits[byte >> 4], kDigits[byte & 0x0F]};
    }
  }
  EXPECT_EQ(encoded, ParseEcho(HexDecoded(outcome.body)).target);
}

INSTANTIATE_TEST_SUITE_P(Cp1252, OutgoingTextTest,
                         testing::ValuesIn(CasesOf(_outgoing, 1252)),
                         NameCaseByWhat());
INSTANTIATE_TEST_SUITE_P(Cp1251, OutgoingTextTest,
                         testing::ValuesIn(CasesOf(_outgoing, 1251)),
                         NameCaseByWhat());

// Response text in the thread's ANSI code page. Where the code page has no
// exact character the result is "?": the best-fit tables would give "L" for
// "Ł" in 1252 and "a" for "ä" in 1251.
const std::vector<TextCase> _incoming = {
    {"euro sign to 1252", 1252, "\x80", "\xE2\x82\xAC"},
    {"e acute to 1252", 1252, "caf\xE9", "caf\xC3\xA9"},
    {"L with stroke to 1252", 1252, "?", "\xC5\x81"},
    {"Cyrillic to 1252", 1252, "???", "\xD0\xB6\xD0\xB0\xD1\x80"},
    {"mixed to 1252", 1252, "\x80?x?", "\xE2\x82\xAC\xC5\x81x\xD0\xB6"},
    {"euro sign to 1251", 1251, "\x88", "\xE2\x82\xAC"},
    {"Cyrillic to 1251", 1251, "\xE6\xE0\xF0", "\xD0\xB6\xD0\xB0\xD1\x80"},
    {"L with stroke to 1251", 1251, "?", "\xC5\x81"},
    {"a umlaut to 1251", 1251, "?", "\xC3\xA4"},
    {"mixed to 1251", 1251, "\x88?x\xE6", "\xE2\x82\xAC\xC5\x81x\xD0\xB6"},
};

class IncomingTextTest : public CodePageTest,
                         public testing::WithParamInterface<TextCase> {};

TEST_P(IncomingTextTest, BodyComesBackWithoutBestFit) {
  const CallOutcome outcome =
      Attempt("GET",
              ServerUrl("VARNHOLT_TEST_HTTP_URL") +
                  "/reply?type=" + QueryEncoded("text/plain; charset=utf-8") +
                  "&body=" + HexEncoded(GetParam().utf8),
              {}, "");
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(HexEncoded(GetParam().narrow), HexEncoded(outcome.body));
}

INSTANTIATE_TEST_SUITE_P(Cp1252, IncomingTextTest,
                         testing::ValuesIn(CasesOf(_incoming, 1252)),
                         NameCaseByWhat());
INSTANTIATE_TEST_SUITE_P(Cp1251, IncomingTextTest,
                         testing::ValuesIn(CasesOf(_incoming, 1251)),
                         NameCaseByWhat());

struct CharsetCase {
  const char* what;
  unsigned int codePage;
  const char* charset;
  std::string body;
  std::string narrow;  // in codePage
};

const std::vector<CharsetCase> _charsets = {
    {"windows-1252 to 1252", 1252, "windows-1252", "\x80\xE9", "\x80\xE9"},
    {"windows-1252 to 1251", 1251, "windows-1252", "\x80\xE9", "\x88?"},
    {"windows-1251 to 1252", 1252, "windows-1251", "\xE6", "?"},
    {"windows-1251 to 1251", 1251, "windows-1251", "\xE6", "\xE6"},
    {"ISO-8859-1 to 1252", 1252, "ISO-8859-1", "caf\xE9", "caf\xE9"},
    {"ISO-8859-1 to 1251", 1251, "ISO-8859-1", "caf\xE9", "caf?"},
    {"Shift_JIS to 1252", 1252, "shift_jis", "A\x82\xA0", "A?"},
    {"Shift_JIS to 1251", 1251, "shift_jis", "A\x82\xA0", "A?"},
    {"UTF-16LE to 1251", 1251, "UTF-16LE", std::string("\x36\x04\x41\x00", 4),
     "\xE6"
     "A"},
    {"UTF-16BE to 1252", 1252, "UTF-16BE", std::string("\x00\xE9\x20\xAC", 4),
     "\xE9\x80"},
    {"UTF-32LE to 1252", 1252, "UTF-32LE",
     std::string("\xAC\x20\x00\x00\x41\x00\x00\x00", 8),
     "\x80"
     "A"},
};

class ResponseCharsetTest : public CodePageTest,
                            public testing::WithParamInterface<CharsetCase> {};

TEST_P(ResponseCharsetTest, IsDecodedAndComesBackInTheThreadsCodePage) {
  const CallOutcome outcome =
      Attempt("GET",
              ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/reply?type=" +
                  QueryEncoded(std::string("text/plain; charset=") +
                               GetParam().charset) +
                  "&body=" + HexEncoded(GetParam().body),
              {}, "");
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(HexEncoded(GetParam().narrow), HexEncoded(outcome.body));
}

INSTANTIATE_TEST_SUITE_P(Cp1252, ResponseCharsetTest,
                         testing::ValuesIn(CasesOf(_charsets, 1252)),
                         NameCaseByWhat());
INSTANTIATE_TEST_SUITE_P(Cp1251, ResponseCharsetTest,
                         testing::ValuesIn(CasesOf(_charsets, 1251)),
                         NameCaseByWhat());

TEST_F(CodePageTest, UnknownResponseCharsetFails) {
  const CallOutcome outcome = Attempt(
      "GET",
      ServerUrl("VARNHOLT_TEST_HTTP_URL") + "/reply?type=" +
          QueryEncoded("text/plain; charset=x-no-such-charset") + "&body=41",
      {}, "");
  ASSERT_FALSE(outcome.returned) << outcome;
  EXPECT_EQ("Http Request: ", outcome.failure.substr(0, 14));
}

}  // namespace
}  // namespace varnholt_test

#include "CommandLine.h"

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace varnholt::tool {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

using Headers = std::map<std::string, std::string>;

// Parses the arguments after the program's name.
CommandLine Parse(std::initializer_list<const char*> arguments) {
  std::vector<std::string> texts{"varnholt"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(texts.size()), argv.data());
}

// The fields of a command line that a case looks at: a method and a URL,
// and what the case changes of the rest.
struct Parsed {
  Parsed(std::string methodIn, std::string urlIn)
      : method(std::move(methodIn)), url(std::move(urlIn)) {}
  Parsed With(Headers value) const {
    Parsed changed = *this;
    changed.headers = std::move(value);
    return changed;
  }
  Parsed Body(std::string value) const {
    Parsed changed = *this;
    changed.bodySource = std::move(value);
    return changed;
  }
  Parsed Output(std::string value) const {
    Parsed changed = *this;
    changed.outputPath = std::move(value);
    return changed;
  }
  Parsed Flags(bool include, FailMode fail, bool silentIn = false,
               bool showErrorIn = false) const {
    Parsed changed = *this;
    changed.includeStatus = include;
    changed.failMode = fail;
    changed.silent = silentIn;
    changed.showError = showErrorIn;
    return changed;
  }

  std::string method;
  std::string url;
  Headers headers;
  std::string bodySource;
  bool includeStatus = false;
  FailMode failMode = FailMode::kNever;
  bool silent = false;
  bool showError = false;
  std::string outputPath = "-";
};

struct ParseCase {
  const char* what;
  std::initializer_list<const char*> arguments;
  Parsed expected;
};

const Parsed kGet("GET", "http://h/");
const Parsed kPost("POST", "http://h/");
constexpr FailMode kNever = FailMode::kNever;

const ParseCase _parseCases[] = {
    {"a URL alone is a GET", {"http://h/"}, kGet},
    {"-X sets the method",
     {"-X", "DELETE", "http://h/"},
     Parsed("DELETE", "http://h/")},
    {"-X takes its value attached", {"-XPOST", "http://h/"}, kPost},
    {"--request=METHOD", {"--request=POST", "http://h/"}, kPost},
    {"options may follow the URL", {"http://h/", "-X", "POST"}, kPost},
    {"-H adds a header, blanks after the colon dropped",
     {"-H", "Accept:  text/plain", "http://h/"},
     kGet.With({{"Accept", "text/plain"}})},
    {"-H of a name given twice keeps the last value",
     {"-H", "X-A: 1", "-H", "X-A: 2", "http://h/"},
     kGet.With({{"X-A", "2"}})},
    {"-d gives a body and makes a POST",
     {"-d", "{}", "http://h/"},
     kPost.Body("{}")},
    {"-d @FILE is kept for the reader",
     {"--data", "@body.json", "http://h/"},
     kPost.Body("@body.json")},
    {"--json adds Accept: application/json",
     {"--json", "[]", "http://h/"},
     kPost.Body("[]").With({{"Accept", "application/json"}})},
    {"an -H Accept wins over --json's",
     {"--json", "[]", "-H", "accept: text/plain", "http://h/"},
     kPost.Body("[]").With({{"accept", "text/plain"}})},
    {"-A sets the User-Agent",
     {"-A", "sync/2.1", "http://h/"},
     kGet.With({{"User-Agent", "sync/2.1"}})},
    {"-u sends Basic authorization",
     {"-u", "alice:secret", "http://h/"},
     kGet.With({{"Authorization", "Basic YWxpY2U6c2VjcmV0"}})},
    {"-o names the output file",
     {"-o", "out.json", "http://h/"},
     kGet.Output("out.json")},
    {"-i writes the status line",
     {"-i", "http://h/"},
     kGet.Flags(true, kNever)},
    {"-f fails without the body",
     {"-f", "http://h/"},
     kGet.Flags(false, FailMode::kWithoutBody)},
    {"--fail-with-body fails with the body",
     {"--fail-with-body", "http://h/"},
     kGet.Flags(false, FailMode::kWithBody)},
    {"-sS combines silent and show-error",
     {"-sS", "http://h/"},
     kGet.Flags(false, kNever, true, true)},
    {"-isf combines three flags",
     {"-isf", "http://h/"},
     kGet.Flags(true, FailMode::kWithoutBody, true)},
    {"-- ends the options",
     {"--", "-not-an-option"},
     Parsed("GET", "-not-an-option")},
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SetsWhatTheOptionsSay) {
  const ParseCase& c = GetParam();
  const CommandLine parsed = Parse(c.arguments);
  EXPECT_EQ(parsed.action, Action::kExchange);
  EXPECT_EQ(parsed.method, c.expected.method);
  EXPECT_EQ(parsed.url, c.expected.url);
  EXPECT_EQ(parsed.headers, c.expected.headers);
  EXPECT_EQ(parsed.bodySource, c.expected.bodySource);
  EXPECT_EQ(parsed.bodyGiven, !c.expected.bodySource.empty());
  EXPECT_EQ(parsed.includeStatus, c.expected.includeStatus);
  EXPECT_EQ(parsed.failMode, c.expected.failMode);
  EXPECT_EQ(parsed.silent, c.expected.silent);
  EXPECT_EQ(parsed.showError, c.expected.showError);
  EXPECT_EQ(parsed.outputPath, c.expected.outputPath);
}

INSTANTIATE_TEST_SUITE_P(Tool, ParseTest, testing::ValuesIn(_parseCases),
                         varnholt_test::NameCaseByWhat());

TEST(ToolCommandLine, ReadsTheCallEnvironmentAndTheWriteOut) {
  const CommandLine parsed = Parse({"--cacert", "ca.crt", "-x", "", "--noproxy",
                                    "*", "-w", "%{http_code}\\n", "http://h/"});
  EXPECT_EQ(parsed.caCertFile, "ca.crt");
  EXPECT_EQ(parsed.proxy, "");
  EXPECT_EQ(parsed.noProxy, "*");
  ASSERT_TRUE(parsed.writeOut.has_value());
  TransferFacts facts;
  facts.status = 201;
  EXPECT_EQ(parsed.writeOut->Render(facts), "201\n");
}

TEST(ToolCommandLine, HelpAndVersionEndTheReading) {
  EXPECT_EQ(Parse({"--help", "--bogus"}).action, Action::kShowHelp);
  EXPECT_EQ(Parse({"-V"}).action, Action::kShowVersion);
  EXPECT_EQ(Parse({"http://h/", "-h"}).action, Action::kShowHelp);
}

struct UsageCase {
  const char* what;
  std::initializer_list<const char*> arguments;
  // What the UsageError says; "" where getopt has said it on stderr.
  const char* text;
};

const UsageCase _usageCases[] = {
    {"no URL", {"-i"}, "a URL is required"},
    {"two URLs", {"http://a/", "http://b/"}, "only one URL may be given"},
    {"--fail and --fail-with-body",
     {"-f", "--fail-with-body", "http://h/"},
     "--fail and --fail-with-body exclude each other"},
    {"a body for GET",
     {"-X", "GET", "-d", "{}", "http://h/"},
     "-d gives a body, which a GET request does not send; use -X POST or "
     "leave -X out"},
    {"a --json body for DELETE",
     {"-X", "DELETE", "--json", "{}", "http://h/"},
     "--json gives a body, which a DELETE request does not send; use -X POST "
     "or leave -X out"},
    {"two bodies",
     {"-d", "a", "--json", "b", "http://h/"},
     "only one -d or --json may be given"},
    {"a header without a colon",
     {"-H", "Accept", "http://h/"},
     "a header must look like 'Name: value': Accept"},
    {"a header without a name",
     {"-H", ": x", "http://h/"},
     "a header must look like 'Name: value': : x"},
    {"-u without a password",
     {"-u", "alice", "http://h/"},
     "-u needs USER:PASSWORD (the tool does not ask for a password)"},
    {"two -o", {"-o", "a", "-o", "b", "http://h/"}, "only one -o may be given"},
    {"-w @FILE",
     {"-w", "@format", "http://h/"},
     "-w @FILE is not supported; give the format itself"},
    {"--cacert without a file",
     {"--cacert", "", "http://h/"},
     "--cacert needs a file name"},
    {"an unknown option", {"--bogus", "http://h/"}, ""},
    {"an option without its value", {"http://h/", "-X"}, ""},
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, IsRefusedWithItsText) {
  const UsageCase& c = GetParam();
  testing::internal::CaptureStderr();  // getopt's own words
  try {
    Parse(c.arguments);
    testing::internal::GetCapturedStderr();
    FAIL() << "no usage error";
  } catch (const UsageError& error) {
    const std::string getoptSaid = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(error.what()), c.text);
    EXPECT_EQ(getoptSaid.empty(), *c.text != '\0') << getoptSaid;
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, UsageTest, testing::ValuesIn(_usageCases),
                         varnholt_test::NameCaseByWhat());

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(VARNHOLT_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// roff writes a hyphen of an option as "\-".
std::string Roff(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '-') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Every option has an item in the man page and a row in the README's
// table, each naming it as --help does: "-X, --request" or "--json".
TEST(ToolCommandLine, EveryOptionIsInTheManPageAndTheReadme) {
  const std::string manPage = SourceFile("tools/varnholt.1");
  const std::string readme = SourceFile("README.md");
  ASSERT_FALSE(manPage.empty());
  ASSERT_FALSE(readme.empty());
  const std::string help = OptionsHelp();
  for (const OptionNames& option : AllOptionNames()) {
    const std::string longName = std::string("--") + option.longName;
    // An item of the man page starts with the option's names in bold.
    std::vector<std::string> manItems;
    std::string readmeRow = "\n| `";
    std::string helpLead = "      " + longName;
    if (option.shortName != '\0') {
      const std::string shortName = std::string("-") + option.shortName;
      manItems = {"\n.TP\n.BR " + Roff(shortName) + " \", \" " +
                  Roff(longName)};
      readmeRow.append(shortName).append("`, `").append(longName);
      helpLead = "  ";
      helpLead.append(shortName).append(", ").append(longName);
    } else {
      manItems = {"\n.TP\n.B " + Roff(longName),
                  "\n.TP\n.BI " + Roff(longName)};
      readmeRow += longName;
    }
    bool inManPage = false;
    for (const std::string& item : manItems) {
      inManPage = inManPage || manPage.find(item) != std::string::npos;
    }
    EXPECT_TRUE(inManPage) << longName << " has no item in tools/varnholt.1";
    EXPECT_NE(readme.find(readmeRow), std::string::npos)
        << longName << " has no row in the README's table: " << readmeRow;
    EXPECT_NE(help.find("\n" + helpLead), std::string::npos)
        << longName << " is not in --help: " << helpLead;
  }
}

}  // namespace
}  // namespace varnholt::tool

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
  // A body that is taken as it stands, '@' and all (--data-raw).
  Parsed VerbatimBody(std::string value) const {
    Parsed changed = Body(std::move(value));
    changed.bodyVerbatim = true;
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
  bool bodyVerbatim = false;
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
    {"--data-binary is -d",
     {"--data-binary", "@body.json", "http://h/"},
     kPost.Body("@body.json")},
    {"--data-raw takes @ as part of the body",
     {"--data-raw", "@body.json", "http://h/"},
     kPost.VerbatimBody("@body.json")},
    {"-H 'Name;' sends an empty value",
     {"-H", "X-Empty;", "-H", "X-Blank; ", "http://h/"},
     kGet.With({{"X-Empty", ""}, {"X-Blank", ""}})},
    {"-H with a semicolon and a colon is split at the colon",
     {"-H", "Accept: a; q=1", "http://h/"},
     kGet.With({{"Accept", "a; q=1"}})},
    {"-L and --compressed are accepted and change nothing",
     {"-L", "--compressed", "--location", "http://h/"},
     kGet},
    {"-fsSL, curl's idiom",
     {"-fsSL", "http://h/"},
     kGet.Flags(false, FailMode::kWithoutBody, true, true)},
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
  EXPECT_EQ(parsed.bodyVerbatim, c.expected.bodyVerbatim);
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
  // What the UsageError says.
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
    {"a --data-raw body for GET",
     {"--data-raw", "x", "-XGET", "http://h/"},
     "--data-raw gives a body, which a GET request does not send; use -X "
     "POST or leave -X out"},
    {"two bodies",
     {"-d", "a", "--data-binary", "b", "http://h/"},
     "only one -d, --data-binary, --data-raw or --json may be given"},
    {"a method in lower case",
     {"-X", "get", "http://h/"},
     "-X must be POST, GET or DELETE, in capitals (the library knows no "
     "other method): get"},
    {"a method the library does not know",
     {"--request=PUT", "http://h/"},
     "-X must be POST, GET or DELETE, in capitals (the library knows no "
     "other method): PUT"},
    {"a header without a colon",
     {"-H", "Accept", "http://h/"},
     "a header must look like 'Name: value', or 'Name;' for an empty value: "
     "Accept"},
    {"a header with text after its semicolon",
     {"-H", "Accept; x", "http://h/"},
     "a header must look like 'Name: value', or 'Name;' for an empty value: "
     "Accept; x"},
    {"a header without a name",
     {"-H", ": x", "http://h/"},
     "a header must look like 'Name: value', or 'Name;' for an empty value: "
     ": x"},
    {"a header without a name before its semicolon",
     {"-H", ";", "http://h/"},
     "a header must look like 'Name: value', or 'Name;' for an empty value: "
     ";"},
    {"curl's removal of a header",
     {"-H", "Accept:", "http://h/"},
     "-H 'Accept:' removes a header in curl, which the library cannot do; "
     "-H 'Accept;' sends it with an empty value"},
    {"curl's removal of a header, with blanks",
     {"-H", "User-Agent: \t ", "http://h/"},
     "-H 'User-Agent:' removes a header in curl, which the library cannot "
     "do; -H 'User-Agent;' sends it with an empty value"},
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
    {"an unknown option", {"--bogus", "http://h/"}, "unknown option --bogus"},
    {"an unknown option with a value",
     {"--bogus=1", "http://h/"},
     "unknown option --bogus"},
    {"an unknown short option in a group",
     {"-sz", "http://h/"},
     "unknown option -z"},
    {"an unknown short option before others in its group",
     {"--silent", "-zs", "http://h/"},
     "unknown option -z"},
    {"a short option without its value",
     {"http://h/", "-X"},
     "option -X needs a value"},
    {"a combined short option without its value",
     {"http://h/", "-sX"},
     "option -X needs a value"},
    {"a long option without its value",
     {"http://h/", "--request"},
     "option --request needs a value"},
    {"a value for an option that takes none",
     {"--silent=yes", "http://h/"},
     "option --silent takes no value"},
    {"a value for an abbreviated option that takes none",
     {"--compr=yes", "http://h/"},
     "option --compressed takes no value"},
    {"an ambiguous abbreviation",
     {"--data-", "x", "http://h/"},
     "option --data- is ambiguous: --data-binary --data-raw"},
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, IsRefusedWithItsText) {
  const UsageCase& c = GetParam();
  testing::internal::CaptureStderr();  // getopt must say nothing itself
  try {
    Parse(c.arguments);
    testing::internal::GetCapturedStderr();
    FAIL() << "no usage error";
  } catch (const UsageError& error) {
    const std::string getoptSaid = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(error.what()), c.text);
    EXPECT_EQ(getoptSaid, "");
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

// Every option has an item in the man page, which is where the options are
// documented (the README points to it), naming it as --help does:
// "-X, --request" or "--json".
TEST(ToolCommandLine, EveryOptionIsInTheManPage) {
  const std::string manPage = SourceFile("tools/varnholt.1");
  ASSERT_FALSE(manPage.empty());
  const std::string help = OptionsHelp();
  for (const OptionNames& option : AllOptionNames()) {
    const std::string longName = std::string("--") + option.longName;
    // An item of the man page starts with the option's names in bold.
    std::vector<std::string> manItems;
    std::string helpLead = "      " + longName;
    if (option.shortName != '\0') {
      const std::string shortName = std::string("-") + option.shortName;
      manItems = {"\n.TP\n.BR " + Roff(shortName) + " \", \" " +
                  Roff(longName)};
      helpLead = "  ";
      helpLead.append(shortName).append(", ").append(longName);
    } else {
      manItems = {"\n.TP\n.B " + Roff(longName),
                  "\n.TP\n.BI " + Roff(longName)};
    }
    bool inManPage = false;
    for (const std::string& item : manItems) {
      inManPage = inManPage || manPage.find(item) != std::string::npos;
    }
    EXPECT_TRUE(inManPage) << longName << " has no item in tools/varnholt.1";
    EXPECT_NE(help.find("\n" + helpLead), std::string::npos)
        << longName << " is not in --help: " << helpLead;
  }
}

}  // namespace
}  // namespace varnholt::tool

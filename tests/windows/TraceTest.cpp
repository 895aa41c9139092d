// The trace on Windows: what the WinHTTP back end writes of a call with a
// redirect, its secrets redacted, and the end of the call.

#include <windows.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "LinesInOrder.h"
#include "ServerUrl.h"

namespace varnholt_test {
namespace {

// The trace's lines without "varnholt[PID:CALL] " before them.
std::vector<std::string> TraceLines(const std::string& path) {
  // Binary mode hands over line ends as they are in the file, so the '\r' before a '\n' is taken
  // off by hand below.
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t end = line.find("] ");
    // rfind from position 0 can match at the very start alone, which makes this a test for the
    // prefix.
    EXPECT_EQ(0U, line.rfind("varnholt[", 0)) << line;
    // Cuts at the first "] ", so a later "[redacted]" in the line stays whole: "varnholt[7:1] *
    // body: " gives "* body: ". A line without "] " is left out of the result.
    if (end != std::string::npos) lines.push_back(line.substr(end + 2));
  }
  return lines;
}

class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    char directory[MAX_PATH + 1] = {};
    ASSERT_NE(0U, GetTempPathA(MAX_PATH, directory));
    // The directory already ends in a backslash. The process ID keeps test processes that run at
    // the same time from sharing a file.
    path_ = std::string(directory) + "varnholt-trace-" +
            std::to_string(GetCurrentProcessId()) + ".log";
    // Starts without a file left behind by an earlier process that had the same ID.
    DeleteFileA(path_.c_str());
    ASSERT_TRUE(SetEnvironmentVariableA("VARNHOLT_TRACE", path_.c_str()));
  }
  void TearDown() override {
    // A null value removes the variable, so that later tests in this process run without the
    // trace.
    SetEnvironmentVariableA("VARNHOLT_TRACE", nullptr);
    DeleteFileA(path_.c_str());
  }

  std::string path_;
};

TEST_F(TraceTest, CallWithARedirectAndSecrets) {
  const std::string http = ServerUrl("VARNHOLT_TEST_HTTP_URL");
  // The server without its scheme, so that user information can be put in front of it.
  const std::string host = http.substr(std::string("http://").size());
  const std::string target =
      "/redirect?status=302&to=" + QueryEncoded("/echo/after");

  const CallOutcome outcome =
      Attempt("GET", "http://alice:pa55word@" + host + target,
              {{"Cookie", "id=s3cret-cookie"}, {"X-Api-Key", "s3cret-key"}});

  ASSERT_TRUE(Returned(outcome));
  const std::vector<std::string> lines = TraceLines(path_);
  // The order follows the call: the first request, its 302, the redirect, the second request, its
  // 200 and the result. Entries that stop mid-line leave out what differs from run to run, such as
  // times.
  ExpectInOrder(lines, {"* GET http://alice:[redacted]@" + host + target,
                        "> GET " + target + " HTTP/1.1",
                        "> Authorization: Basic [redacted]", "< HTTP/1.1 302 ",
                        "* times: first byte ", "* redirect 1: 302 to http://",
                        "* GET http://", "> GET /echo/after HTTP/1.1",
                        "< HTTP/1.1 200 ", "* body: ", "* times: first byte ",
                        "* returned: status 200, body " +
                            std::to_string(outcome.body.size()) + " bytes"});
  // The two headers are looked for on their own, so their place among the request's lines is left
  // open.
  bool cookie = false;
  bool key = false;
  for (const std::string& line : lines) {
    cookie = cookie || line == "> Cookie: [redacted]";
    key = key || line == "> X-Api-Key: [redacted]";
    // Searched for in each line, not just in the headers' own. "s3cret" covers both the cookie and
    // the key, as both values begin with it.
    for (const char* leak : {"pa55word", "s3cret", "YWxpY2U6cGE1NXdvcmQ"}) {
      EXPECT_EQ(std::string::npos, line.find(leak)) << line;
    }
  }
  EXPECT_TRUE(cookie);
  EXPECT_TRUE(key);
}

TEST_F(TraceTest, EndsWithTheFailureText) {
  const CallOutcome outcome =
      Attempt("GET", ServerUrl("VARNHOLT_TEST_CLOSED_PORT_URL") + "/x", {});

  ASSERT_FALSE(outcome.returned);
  const std::vector<std::string> lines = TraceLines(path_);
  ASSERT_FALSE(lines.empty());
  // The trace must close with the same text that the caller gets.
  EXPECT_EQ("* failed: " + outcome.failure, lines.back());
}

}  // namespace
}  // namespace varnholt_test

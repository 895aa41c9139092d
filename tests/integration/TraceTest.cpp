// The trace that VARNHOLT_TRACE asks for: every line whole and marked with
// the call, what went out and came in with secrets redacted, whether each
// request went out on a new or a reused connection and over which TLS,
// each redirect, sizes and times, and the call's end as it returned or
// threw; no body. A trace that cannot be opened goes to stderr instead.

#include <regex.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "EnvironmentOverride.h"
#include "FileContent.h"
#include "LinesInOrder.h"
#include "LoopbackServers.h"
#include "NginxServer.h"
#include "ScratchDirectory.h"

namespace varnholt_test {
namespace {

NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Whether the whole of `text` matches the POSIX extended regular
// expression `pattern`. (Not std::regex: g++ 12 warns inside it under the
// sanitizers' optimisation, which the warnings-as-errors builds refuse.)
bool MatchesWhole(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  if (regcomp(&compiled, ("^(" + pattern + ")$").c_str(),
              REG_EXTENDED | REG_NOSUB) != 0) {
    ADD_FAILURE() << "not a regular expression: " << pattern;
    return false;
  }
  const bool matches = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&compiled);
  return matches;
}

// A line as the trace writes it: the process and the call, a mark, text.
constexpr char kTraceLine[] = R"(varnholt\[[0-9]+:[0-9]+\] [*<>]( .*)?)";

// The lines without the "varnholt[PID:CALL] " before them, each checked to
// be a whole trace line of the process `pid`.
std::vector<std::string> Marked(const std::vector<std::string>& lines,
                                pid_t pid = getpid()) {
  std::vector<std::string> marked;
  for (const std::string& line : lines) {
    if (!MatchesWhole(line, kTraceLine)) {
      ADD_FAILURE() << "not a trace line: " << line;
      continue;
    }
    const std::size_t start = std::string("varnholt[").size();
    EXPECT_EQ(std::to_string(pid), line.substr(start, line.find(':') - start))
        << line;
    marked.push_back(line.substr(line.find("] ") + 2));
  }
  return marked;
}

class TraceTest : public ::testing::Test {
 protected:
  void traceTo(const std::string& path) {
    environment_.set("VARNHOLT_TRACE", path);
  }

  ScratchDirectory scratch_{"varnholt-trace"};
  const std::string tracePath_ = scratch_.file("trace.log");
  EnvironmentOverride environment_;
};

// Secrets of every kind: the URL's password and the Authorization made of
// it, the caller's Cookie, Proxy-Authorization and a header of its own
// named as a secret, the response's Set-Cookie, the password in its
// Location.
TEST_F(TraceTest, HttpsCallWithRedirectOnAReusedConnection) {
  traceTo(tracePath_);
  const int port = Nginx().port(Listener::https);
  const std::string origin = "127.0.0.1:" + std::to_string(port);

  const std::string body = R"({"method":"GET"})";  // what /method answers

  // The call runs in a fork() child, whose pool holds none of this
  // process's connections, so that its first request goes out on a new one
  // however many calls the program made before (the suite runs in one
  // process under valgrind). The child writes what the call gave into a
  // file: its exit status may be valgrind's own.
  const std::string outcomePath = scratch_.file("outcome");
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    const CallOutcome outcome = Attempt(
        "GET",
        "https://alice:pa55word@" + origin + "/redirect/with-credentials",
        {{"Cookie", "session=s3cret-cookie"},
         {"Proxy-Authorization", "Basic s3cret-proxy"},
         {"X-Api-Key", "s3cret-key"},
         {"X-Plain", "plain-value"}});
    WriteFileBytes(outcomePath,
                   outcome.returned
                       ? std::to_string(outcome.status) + " " + outcome.body
                       : "threw " + outcome.failure);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ("200 " + body, ReadFileBytes(outcomePath));
  const std::string trace = ReadFileBytes(tracePath_);
  const std::vector<std::string> lines = Marked(Lines(trace), child);
  ExpectInOrder(
      lines,
      {"* GET https://alice:[redacted]@" + origin +
           "/redirect/with-credentials",
       "* connection: new, to 127.0.0.1 port " + std::to_string(port),
       "* TLS: TLSv1.",
       "> GET /redirect/with-credentials HTTP/1.1",
       "> Host: " + origin,
       "> Authorization: Basic [redacted]",
       "> Cookie: [redacted]",
       "> Proxy-Authorization: Basic [redacted]",
       "> X-Api-Key: [redacted]",
       "> X-Plain: plain-value",
       "< HTTP/1.1 302 ",
       "< Location: https://carol:[redacted]@" + origin + "/method",
       "< Set-Cookie: [redacted]",
       "* body: 0 bytes sent, ",
       "* times: name lookup ",
       "* redirect 1: 302 to https://carol:[redacted]@" + origin + "/method",
       "* GET https://carol:[redacted]@" + origin + "/method",
       "* connection: reused, to 127.0.0.1 port " + std::to_string(port),
       "* TLS: TLSv1.",
       "> GET /method HTTP/1.1",
       "< HTTP/1.1 200 OK",
       "< Content-Length: 16",
       "* body: 0 bytes sent, 16 bytes received",
       "* times: name lookup ",
       "* returned: status 200, body " + std::to_string(body.size()) +
           " bytes"});
  for (const std::string& line : lines) {
    if (line.rfind("* TLS: ", 0) == 0) {
      EXPECT_TRUE(MatchesWhole(line,
                               R"(\* TLS: TLSv1\.[23], cipher [A-Z0-9_-]+, )"
                               R"((session resumed|full handshake))"))
          << line;
    }
    if (line.rfind("* times: ", 0) == 0) {
      EXPECT_TRUE(MatchesWhole(line,
                               R"(\* times: name lookup [0-9.]+ ms, connect )"
                               R"([0-9.]+ ms, TLS [0-9.]+ ms, first byte )"
                               R"([0-9.]+ ms, total [0-9.]+ ms)"))
          << line;
    }
  }
  // Neither a secret nor a body; "YWxpY2U6cGE1NXdvcmQ" is the Base64 of
  // "alice:pa55word", "Y2Fyb2w6aHVudGVyMg" of "carol:hunter2".
  for (const char* leak :
       {"pa55word", "hunter2", "s3cret", "YWxpY2U6cGE1NXdvcmQ",
        "Y2Fyb2w6aHVudGVyMg", R"({"method":"GET"})"}) {
    EXPECT_EQ(std::string::npos, trace.find(leak)) << leak << " in\n" << trace;
  }
}

struct FailureCase {
  const char* name;
  const char* method;
  Listener listener;
  const char* target;
};

const FailureCase _failures[] = {
    {"RefusedRedirect", "GET", Listener::https, "/redirect/to-http"},
    {"UntrustedCertificate", "GET", Listener::untrusted, "/method"},
    {"UnknownMethod", "PUT", Listener::http, "/method"},
};

class TraceFailureTest : public TraceTest,
                         public ::testing::WithParamInterface<FailureCase> {};

// The trace ends with the text that the call throws, as it throws it.
TEST_P(TraceFailureTest, EndsWithTheFailureText) {
  traceTo(tracePath_);

  const CallOutcome outcome =
      Attempt(GetParam().method,
              Nginx().url(GetParam().listener, GetParam().target), {});

  ASSERT_FALSE(outcome.returned);
  const std::vector<std::string> lines =
      Marked(Lines(ReadFileBytes(tracePath_)));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("* failed: " + outcome.failure, lines.back());
}

INSTANTIATE_TEST_SUITE_P(Trace, TraceFailureTest,
                         ::testing::ValuesIn(_failures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// The call goes on as if untraced, and the trace goes to stderr with a line
// that says why.
TEST_F(TraceTest, FileThatCannotBeOpenedGivesStandardError) {
  const std::string missing = scratch_.file("no-such-folder/trace.log");
  traceTo(missing);

  ::testing::internal::CaptureStderr();
  const CallOutcome outcome =
      Attempt("GET", Nginx().url(Listener::http, "/method"), {});
  const std::string standardError = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  ExpectInOrder(Marked(Lines(standardError)),
                {"* the trace file " + missing +
                     ": No such file or directory; tracing to standard "
                     "error instead",
                 "* GET " + Nginx().url(Listener::http, "/method"),
                 "* returned: status 200"});
}

// A trace to a pipe whose reader has gone raises SIGPIPE, which ends a
// program that keeps the default action (as this one does): the trace is
// lost, the call is not, and no SIGPIPE is left waiting.
TEST_F(TraceTest, StandardErrorWithoutAReaderLosesOnlyTheTrace) {
  traceTo("1");
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  close(ends[0]);
  const int standardError = dup(STDERR_FILENO);
  ASSERT_LE(0, standardError);
  ASSERT_LE(0, dup2(ends[1], STDERR_FILENO));
  close(ends[1]);

  const CallOutcome outcome =
      Attempt("GET", Nginx().url(Listener::http, "/method"), {});

  dup2(standardError, STDERR_FILENO);
  close(standardError);
  ASSERT_TRUE(Returned(outcome));
  EXPECT_EQ(200, outcome.status);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
}

// "1" is stderr; unset, empty and "0" write nothing.
TEST_F(TraceTest, VariableChoosesStandardErrorOrNothing) {
  const struct {
    const char* value;
    bool traced;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      environment_.unset("VARNHOLT_TRACE");
    } else {
      traceTo(c.value);
    }
    ::testing::internal::CaptureStderr();
    const CallOutcome outcome =
        Attempt("GET", Nginx().url(Listener::http, "/method"), {});
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Returned(outcome));
    const std::string value = c.value == nullptr ? "(unset)" : c.value;
    if (c.traced) {
      ExpectInOrder(Marked(Lines(standardError)),
                    {"* GET ", "> GET /method HTTP/1.1", "< HTTP/1.1 200 OK",
                     "* returned: status 200"});
    } else {
      EXPECT_EQ("", standardError) << "VARNHOLT_TRACE=" << value;
    }
  }
}

// Calls on many threads append to one file: every line stays whole, and
// every call's lines are all there.
TEST_F(TraceTest, ConcurrentCallsWriteWholeLines) {
  traceTo(tracePath_);
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 5;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([] {
      for (int call = 0; call < kCallsEach; ++call) {
        Attempt("POST", Nginx().url(Listener::https, "/method"), {},
                std::string(2000, 'x'));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> lines = Lines(ReadFileBytes(tracePath_));
  Marked(lines);  // each a whole line
  int returned = 0;
  for (const std::string& line : lines) {
    if (line.find("] * returned: status 200, body ") != std::string::npos) {
      ++returned;
    }
  }
  EXPECT_EQ(kThreads * kCallsEach, returned);
}

}  // namespace
}  // namespace varnholt_test

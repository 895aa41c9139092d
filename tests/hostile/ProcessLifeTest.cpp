// The process around the library: a fork() child makes connections of its
// own and gets correct answers while the parent's keep working, a server
// that resets during an upload does not kill, by SIGPIPE, a process that
// installed no handler for it, and calls late in a process's life (from an
// atexit handler, a static destructor, a thread still calling while main
// returns) work or fail with a text, and a plugin host that loads and
// unloads the library again and again keeps nothing of it.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "ChildProcess.h"
#include "EchoServer.h"
#include "FaultServer.h"
#include "FileContent.h"
#include "LoopbackServers.h"
#include "LoopbackSocket.h"
#include "NginxServer.h"
#include "ScratchDirectory.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their label, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

EchoServer& Echo() { return LoopbackServers::Get().echo(); }
NginxServer& Nginx() { return LoopbackServers::Get().nginx(); }

// Runs `steps` in a fork() child and returns its wait status. The child
// leaves through _exit with the number of the first step that went wrong, or
// 0; it never returns into the test framework.
template <typename Steps>
int RunInChild(Steps steps) {
  pid_t child = fork();
  if (child == 0) {
    _exit(steps());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "fork or waitpid failed: " << std::strerror(errno);
    return -1;
  }
  return status;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "wait status " + std::to_string(status);
}

bool EchoesTarget(const CallOutcome& outcome, const std::string& target,
                  const std::string& header) {
  if (!outcome.returned || outcome.status != 200) return false;
  try {
    WireRequest wire = ParseWireRequest(outcome.body);
    return wire.target == target &&
           wire.values("X-Who") == std::vector<std::string>{header};
  } catch (const std::runtime_error&) {
    return false;
  }
}

bool AnswersMethod(const CallOutcome& outcome, const std::string& method) {
  return outcome.returned && outcome.status == 200 &&
         outcome.body == "{\"method\":\"" + method + "\"}";
}

TEST(ForkTest, ChildMakesItsOwnConnectionAndTheParentKeepsItsOwn) {
  const std::string httpsUrl = Nginx().url(Listener::https, "/method");
  ASSERT_TRUE(EchoesTarget(
      Attempt("GET", Echo().url("/fork/parent"), {{"X-Who", "parent"}}),
      "/fork/parent", "parent"));
  ASSERT_TRUE(AnswersMethod(Attempt("GET", httpsUrl, {}), "GET"));
  const std::size_t beforeFork = Echo().connectionCount();

  int status = RunInChild([&] {
    for (int call = 0; call < 3; ++call) {
      const std::string target = "/fork/child/" + std::to_string(call);
      if (!EchoesTarget(
              Attempt("POST", Echo().url(target), {{"X-Who", "child"}}, "{}"),
              target, "child")) {
        return 1 + call;
      }
      if (!AnswersMethod(Attempt("DELETE", httpsUrl, {}), "DELETE")) {
        return 10 + call;
      }
    }
    return 0;
  });

  EXPECT_EQ("exit 0", Describe(status));
  const std::size_t afterChild = Echo().connectionCount();
  EXPECT_GT(afterChild, beforeFork) << "the child used the parent's connection";
  EXPECT_TRUE(EchoesTarget(
      Attempt("GET", Echo().url("/fork/parent-after"), {{"X-Who", "parent"}}),
      "/fork/parent-after", "parent"));
  EXPECT_TRUE(AnswersMethod(Attempt("GET", httpsUrl, {}), "GET"));
  EXPECT_EQ(afterChild, Echo().connectionCount())
      << "the parent's connection did not survive the child";
}

// How many of this process's descriptors are TCP sockets connected to
// `port`: its descriptors matched against the kernel's table of sockets.
int SocketsTo(int port) {
  std::set<std::string> inodes;  // of the sockets whose remote port it is
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot;
    std::string local;
    std::string remote;
    std::string skipped;
    std::string inode;
    fields >> slot >> local >> remote;
    for (int field = 0; field < 6; ++field) fields >> skipped;
    fields >> inode;
    const std::size_t colon = remote.find(':');
    if (colon != std::string::npos &&
        std::stoi(remote.substr(colon + 1), nullptr, 16) == port) {
      inodes.insert("socket:[" + inode + "]");
    }
  }
  int count = 0;
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == nullptr) return -1;
  while (const dirent* entry = readdir(descriptors)) {
    char target[64] = {};
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(path.c_str(), target, sizeof target - 1) > 0 &&
        inodes.count(target) != 0) {
      ++count;
    }
  }
  closedir(descriptors);
  return count;
}

// A fork() child holds none of the parent's kept-alive connections, whether
// it calls or not, and the parent's stay usable.
TEST(ForkTest, ChildHoldsNoneOfTheParentsConnections) {
  const std::string httpsUrl = Nginx().url(Listener::https, "/method");
  const int httpsPort = Nginx().port(Listener::https);
  ASSERT_TRUE(EchoesTarget(
      Attempt("GET", Echo().url("/fork/kept"), {{"X-Who", "parent"}}),
      "/fork/kept", "parent"));
  ASSERT_TRUE(AnswersMethod(Attempt("GET", httpsUrl, {}), "GET"));
  ASSERT_LE(1, SocketsTo(Echo().port()));
  ASSERT_LE(1, SocketsTo(httpsPort));
  const std::size_t beforeFork = Echo().connectionCount();

  struct Child {
    const char* label;
    bool calls;
    int socketsToEach;  // its own connections, one to each server
  };
  for (const Child& child : {Child{"a child that calls", true, 1},
                             Child{"a child that does not call", false, 0}}) {
    SCOPED_TRACE(child.label);
    const int status = RunInChild([&] {
      if (child.calls) {
        if (!EchoesTarget(
                Attempt("GET", Echo().url("/fork/child"), {{"X-Who", "child"}}),
                "/fork/child", "child")) {
          return 100;
        }
        if (!AnswersMethod(Attempt("GET", httpsUrl, {}), "GET")) return 101;
      }
      return 10 * SocketsTo(Echo().port()) + SocketsTo(httpsPort);
    });
    EXPECT_EQ("exit " + std::to_string(11 * child.socketsToEach),
              Describe(status))
        << "exit 10 * (sockets to the HTTP server) + (sockets to the HTTPS "
           "server)";
  }

  EXPECT_TRUE(EchoesTarget(
      Attempt("GET", Echo().url("/fork/kept-after"), {{"X-Who", "parent"}}),
      "/fork/kept-after", "parent"));
  EXPECT_TRUE(AnswersMethod(Attempt("GET", httpsUrl, {}), "GET"));
  EXPECT_EQ(beforeFork + 1, Echo().connectionCount())
      << "the parent's connection did not survive its children";
}

TEST(SigpipeTest, ResetDuringAnUploadDoesNotKillTheProcess) {
  FaultServer server;
  server.route("/upload", {"", FaultReply::Trigger::head,
                           FaultReply::Pace::whole, FaultReply::Ending::reset});
  // Below nginx's body limit (16 MiB), so that it resets rather than
  // answering 413, and far above what the socket buffers hold.
  const std::string body =
      "\"" + std::string(std::size_t{12} << 20, 'u') + "\"";
  const std::string httpUrl = server.url("/upload");
  const std::string httpsUrl = Nginx().url(Listener::https, "/reset");

  int status = RunInChild([&] {
    // The default disposition, which ends the process on SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    int step = 0;
    for (int round = 0; round < 3; ++round) {
      for (const std::string* url : {&httpUrl, &httpsUrl}) {
        ++step;
        if (!FailedInClient(Attempt("POST", *url, {}, body))) return step;
      }
    }
    return 0;
  });

  EXPECT_EQ("exit 0", Describe(status));
  EXPECT_GE(server.requests().size(), 3u);
}

// A point late in a process's life: the late caller's name for it, and the
// label of its lines.
struct LatePoint {
  const char* point;
  const char* label;
};

// The outcomes that the late caller wrote for `label`, in order.
std::vector<std::string> OutcomesOf(const std::string& output,
                                    const std::string& label) {
  std::vector<std::string> outcomes;
  std::istringstream lines(output);
  const std::string prefix = label + ": ";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      outcomes.push_back(line.substr(prefix.size()));
    }
  }
  return outcomes;
}

class LateCallTest : public ::testing::TestWithParam<LatePoint> {};

// glibc destroys the main thread's thread_local objects before it runs the
// atexit handlers, and OpenSSL frees its state in an atexit handler of its
// own: a late call must find neither.
TEST_P(LateCallTest, ReturnsOrFailsWithAText) {
  RefusingPort refusing;
  ScratchDirectory scratch("varnholt-late-call");
  const std::string log = scratch.file("late-caller.log");
  const std::string refusedUrl =
      "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";

  try {
    RunToCompletion({VARNHOLT_LATE_CALLER, GetParam().point,
                     Nginx().url(Listener::https, "/method"),
                     Nginx().url(Listener::http, "/method"), refusedUrl},
                    log);
  } catch (const std::runtime_error& failure) {
    FAIL() << failure.what();
  }

  const std::string output = ReadFileBytes(log);
  for (const std::string label : {"main", GetParam().label}) {
    const std::vector<std::string> outcomes = OutcomesOf(output, label);
    ASSERT_LE(3u, outcomes.size()) << label << " made no calls:\n" << output;
    EXPECT_EQ("returned 200 {\"method\":\"GET\"}", outcomes[0]) << label;
    EXPECT_EQ("returned 200 {\"method\":\"GET\"}", outcomes[1]) << label;
    EXPECT_EQ(0u, outcomes[2].find("failed: Http Request: Failed to connect"))
        << label << ": " << outcomes[2];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, LateCallTest,
    ::testing::Values(LatePoint{"atexit", "atexit"},
                      LatePoint{"static-destructor", "static destructor"},
                      LatePoint{"late-thread", "late thread"}),
    [](const ::testing::TestParamInfo<LatePoint>& info) {
      return CaseName(info.param.label);
    });

// The figures the plugin host wrote under `name`: "NAME FIRST LAST".
std::vector<long> FiguresOf(const std::string& output,
                            const std::string& name) {
  std::vector<long> figures;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != name) continue;
    for (long figure = 0; words >> figure;) figures.push_back(figure);
  }
  return figures;
}

// A plugin host loads the library, calls on a thread that ends, and unloads
// it, cycle after cycle: each unload gives back the connections, the
// holders and their wake-up descriptors, and the memory of the cycle.
TEST(UnloadTest, EachCycleGivesBackWhatItTook) {
  constexpr int kCycles = 180;
  ScratchDirectory scratch("varnholt-unload");
  const std::string log = scratch.file("plugin-host.log");

  try {
    RunToCompletion(
        {VARNHOLT_PLUGIN_HOST, VARNHOLT_LIBRARY, std::to_string(kCycles),
         Nginx().url(Listener::http, "/method"),
         Nginx().url(Listener::https, "/method")},
        log);
  } catch (const std::runtime_error& failure) {
    FAIL() << failure.what();
  }

  const std::string output = ReadFileBytes(log);
  EXPECT_EQ(std::string::npos, output.find("cycle ")) << output;
  const std::vector<long> descriptors = FiguresOf(output, "descriptors");
  const std::vector<long> resident = FiguresOf(output, "resident");
  ASSERT_EQ(2u, descriptors.size()) << output;
  ASSERT_EQ(2u, resident.size()) << output;
  EXPECT_LE(descriptors[1] - descriptors[0], 3) << output;
#ifndef VARNHOLT_RESIDENT_MEMORY_NOT_THE_LIBRARYS
  EXPECT_LT(resident[1] - resident[0], 1024) << "KiB\n" << output;
#endif
  EXPECT_EQ(std::vector<long>{kCycles}, FiguresOf(output, "unloaded"))
      << "the library stayed loaded\n"
      << output;
}

}  // namespace
}  // namespace varnholt_test

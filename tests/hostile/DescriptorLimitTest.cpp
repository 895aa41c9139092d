// The pool under a low descriptor limit: after a burst of calls from more
// threads than the process has descriptors for, the library keeps no more
// than a quarter of the limit, the calls that failed said why, and the
// program's next calls succeed. Each run is a process of its own that
// lowers its limit (the descriptor-burst program).

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FaultServer.h"
#include "FileContent.h"
#include "ScratchDirectory.h"

namespace varnholt_test {
namespace {

// The lines of `output` that start with `prefix`, without it.
std::vector<std::string> LinesOf(const std::string& output,
                                 const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      found.push_back(line.substr(prefix.size()));
    }
  }
  return found;
}

TEST(DescriptorLimitTest, ABurstLeavesAQuarterOfTheLimitAtMost) {
#ifdef VARNHOLT_SANITIZED_UNDEFINED
  GTEST_SKIP() << "UndefinedBehaviorSanitizer checks a type through a pipe, "
                  "which a process out of descriptors cannot open";
#endif
  constexpr int kLimit = 64;
  constexpr int kThreads = 100;
  FaultServer server;
  // Late, so that the calls are under way together.
  server.route("/late", KeptAliveReply(FaultReply::Pace::oneSecondLate));
  ScratchDirectory scratch("varnholt-descriptor-limit");
  const std::string log = scratch.file("descriptor-burst.log");

  try {
    RunToCompletion({VARNHOLT_DESCRIPTOR_BURST, std::to_string(kLimit),
                     std::to_string(kThreads), server.url("/late")},
                    log);
  } catch (const std::runtime_error& failure) {
    FAIL() << failure.what();
  }

  const std::string output = ReadFileBytes(log);
  const std::vector<std::string> held = LinesOf(output, "held ");
  ASSERT_EQ(1u, held.size()) << output;
  EXPECT_LE(std::stoi(held[0]), kLimit / 4) << output;
  EXPECT_LT(0, std::stoi(LinesOf(output, "returned ").at(0))) << output;
  for (const std::string& failure : LinesOf(output, "failed: ")) {
    EXPECT_EQ("Http Request: The process has run out of file descriptors",
              failure)
        << output;
  }
  EXPECT_EQ((std::vector<std::string>{"returned 200", "returned 200"}),
            LinesOf(output, "next: "))
      << output;
}

}  // namespace
}  // namespace varnholt_test

// International host names: a URL's host, read in the environment's
// encoding, is looked up and sent in its ASCII form whatever the process's
// locale, which the call leaves as it was. A program of its own makes the
// call, in a mount namespace where a hosts file of the test's own resolves
// the name to loopback.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "ChildProcess.h"
#include "EchoServer.h"
#include "FileContent.h"
#include "LoopbackServers.h"
#include "NetworkIsolation.h"
#include "ScratchDirectory.h"
#include "WireRequest.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their label, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

EchoServer& Echo() { return LoopbackServers::Get().echo(); }

enum class Environment { utf8, latin1, c };

struct HostCase {
  const char* label;
  Environment environment;
  std::string host;  // in the environment's encoding
  // Whether the program makes the environment's locale its own with
  // setlocale(LC_ALL, "") before the call.
  bool programSetsLocale = false;
};

// The locale caller's command for `c`, with the environment's locale
// variables set for it.
std::vector<std::string> CallerCommand(const HostCase& c) {
  std::vector<std::string> command{"env"};
  if (c.environment == Environment::utf8) {
    command.emplace_back("LC_ALL=C.UTF-8");
  } else if (c.environment == Environment::latin1) {
    command.push_back("LOCPATH=" + LoopbackServers::Get().localeDirectory());
    command.push_back(std::string("LC_ALL=") +
                      LoopbackServers::latin1LocaleName);
  }
  command.emplace_back(VARNHOLT_LOCALE_CALLER);
  if (c.programSetsLocale) command.emplace_back("--set-locale");
  command.push_back("http://" + c.host + ":" + std::to_string(Echo().port()) +
                    "/idn");
  return command;
}

// The locale line of the caller's report, and the status and the Host
// header that the echo server saw, or the rest of a report without them.
std::string Summary(const std::string& report) {
  const std::size_t localeEnd = report.find('\n');
  const std::size_t statusEnd = report.find('\n', localeEnd + 1);
  if (statusEnd == std::string::npos ||
      report.compare(localeEnd + 1, 9, "returned ") != 0) {
    return report;
  }
  std::string summary = report.substr(0, statusEnd) + "\nHost:";
  try {
    const WireRequest echoed = ParseWireRequest(report.substr(statusEnd + 1));
    for (const std::string& host : echoed.values("Host")) summary += " " + host;
  } catch (const std::runtime_error& failure) {
    summary += " (no request: " + std::string(failure.what()) + ")";
  }
  return summary;
}

class InternationalHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(InternationalHostTest, ReachesTheAsciiNameWithTheLocaleUntouched) {
  if (!OnlyLoopbackNetwork()) {
    GTEST_SKIP() << "this process is not in a network namespace of its own, "
                    "so a name that the hosts file misses could be sent to a "
                    "DNS server; run the suite under `unshare -n`";
  }
  ScratchDirectory scratch("varnholt-international-host");
  const std::string hosts = scratch.file("hosts");
  WriteFileBytes(hosts,
                 "127.0.0.1 localhost\n"
                 "127.0.0.1 xn--bcher-kva.test\n");
  const std::string log = scratch.file("locale-caller.log");

  try {
    RunToCompletion(WithHostsFile(hosts, CallerCommand(GetParam())), log);
  } catch (const std::runtime_error& failure) {
    FAIL() << failure.what();
  }

  EXPECT_EQ("locale unchanged\nreturned 200\nHost: xn--bcher-kva.test:" +
                std::to_string(Echo().port()),
            Summary(ReadFileBytes(log)));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, InternationalHostTest,
    ::testing::Values(HostCase{"UTF-8 environment", Environment::utf8,
                               "b\xC3\xBC"
                               "cher.test"},
                      HostCase{"Latin-1 environment", Environment::latin1,
                               "b\xFC"
                               "cher.test"},
                      HostCase{"C environment", Environment::c,
                               "b\xC3\xBC"
                               "cher.test"},
                      HostCase{"Latin-1 locale set by the program",
                               Environment::latin1,
                               "b\xFC"
                               "cher.test",
                               true}),
    [](const ::testing::TestParamInfo<HostCase>& info) {
      return CaseName(info.param.label);
    });

}  // namespace
}  // namespace varnholt_test

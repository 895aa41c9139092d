// A fork() child of a process whose other threads are in the middle of
// calls inherits every process-wide lock free: the child, which has only
// the forking thread, would otherwise wait for ever on a lock held by a
// thread it does not have.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "platform/HttpUrl.h"
#include "platform/Utf8.h"
#include "platform/posix/ConnectionReuse.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

constexpr int kBusyThreads = 3;
constexpr int kForks = 20;
constexpr auto kPatience = std::chrono::seconds(5);

// Forks kForks children while kBusyThreads threads run `busy` over and
// over; each child runs `inChild` once and exits. Returns how many children
// had not exited after kPatience (they are killed).
int ChildrenLeftWaiting(const std::function<void()>& busy,
                        const std::function<void()>& inChild) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.reserve(kBusyThreads);
  for (int i = 0; i < kBusyThreads; ++i) {
    threads.emplace_back([&] {
      while (!stop.load()) busy();
    });
  }
  std::vector<pid_t> children;
  children.reserve(kForks);
  for (int i = 0; i < kForks; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t child = fork();
    if (child == 0) {
      inChild();
      _exit(0);
    }
    if (child > 0) children.push_back(child);
  }
  stop.store(true);
  for (std::thread& thread : threads) thread.join();

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int waiting = 0;
  for (const pid_t child : children) {
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ++waiting;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(kForks, static_cast<int>(children.size())) << "fork failed";
  return waiting;
}

const HttpUrl& Parsed() {
  static const HttpUrl parsed =
      ParseHttpUrl(DecodeUtf8("http://fork.example:8080/busy"));
  return parsed;
}

void ParseCachedUrl() { ParseHttpUrl(DecodeUtf8("http://fork.example/busy")); }

// Notes an advertised timeout, so that the next request's reuse limit
// takes the lock of the advertised timeouts.
void NoteAndLimit() {
  ConnectionReuse::noteAdvertised(Parsed(), std::chrono::seconds(5));
  static_cast<void>(ConnectionReuse::maxIdleSeconds(Parsed(), true));
}

struct LockCase {
  const char* what;
  void (*step)();  // run by the busy threads and then by each child
};

const LockCase _locks[] = {
    {"the cache of parsed URLs", &ParseCachedUrl},
    {"the advertised keep-alive timeouts", &NoteAndLimit},
};

class ForkChildTest : public testing::TestWithParam<LockCase> {};

TEST_P(ForkChildTest, NeverInheritsTheLockHeld) {
  const LockCase& c = GetParam();
  c.step();  // made before the threads start, as a program's first call
  EXPECT_EQ(0, ChildrenLeftWaiting(c.step, c.step))
      << "fork() children still waiting on " << c.what;
}

INSTANTIATE_TEST_SUITE_P(Locks, ForkChildTest, testing::ValuesIn(_locks),
                         varnholt_test::NameCaseByWhat());

}  // namespace
}  // namespace varnholt::platform

/*
 * Checks how AdvertisedTimeout() reads the timeout out of a Keep-Alive field's value, one table
 * row per test.
 */
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "platform/posix/ConnectionReuse.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

// Negative seconds stand for an empty result, which keeps "none" apart from an advertised timeout
// of 0.
struct TimeoutCase {
  const char* what;   // the Keep-Alive field's value
  long long seconds;  // -1 where it advertises none
};

// The parameter may stand anywhere in the list, in any case and with spaces around "=". Six digits
// are accepted and seven are not; a sign, a unit or a longer name such as "timeouts" makes it
// count as absent.
const TimeoutCase _timeouts[] = {
    {"timeout=5, max=100", 5},  {"max=100, timeout=15", 15},
    {"Timeout = 7", 7},         {"timeout=0", 0},
    {"timeout=999999", 999999}, {"timeout=1234567", -1},
    {"timeout=", -1},           {"timeout=-1", -1},
    {"timeout=5s", -1},         {"max=5", -1},
    {"timeouts=5", -1},         {"", -1},
};

class AdvertisedTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(AdvertisedTimeoutTest, ReadsTheTimeoutParameter) {
  const std::optional<std::chrono::seconds> timeout =
      AdvertisedTimeout(GetParam().what);

  if (GetParam().seconds < 0) {
    // The streamed count() is evaluated only when the expectation fails, so an empty optional is
    // not dereferenced.
    EXPECT_FALSE(timeout.has_value()) << timeout->count();
  } else {
    ASSERT_TRUE(timeout.has_value());
    EXPECT_EQ(GetParam().seconds, timeout->count());
  }
}

INSTANTIATE_TEST_SUITE_P(Values, AdvertisedTimeoutTest,
                         ::testing::ValuesIn(_timeouts),
                         varnholt_test::NameCaseByWhat());

}  // namespace
}  // namespace varnholt::platform

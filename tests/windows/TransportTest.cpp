// TLS checks and connection failures, as WinHTTP reports them.

#include <gtest/gtest.h>

#include "CallOutcome.h"
#include "CaseName.h"
#include "ServerUrl.h"

namespace varnholt_test {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using case_printing::operator<<;

constexpr char kPrefix[] = "Http Request: ";

struct FailingServerCase {
  const char* what;
  // The variable's name, not its URL: the lookup waits until the test runs, so registering the
  // cases needs no environment.
  const char* serverVariable;
};

class FailingServerTest : public testing::TestWithParam<FailingServerCase> {};

TEST_P(FailingServerTest, FailsWithTheSystemsReason) {
  const CallOutcome outcome =
      Attempt("GET", ServerUrl(GetParam().serverVariable) + "/echo", {}, "");
  ASSERT_FALSE(outcome.returned) << outcome;
  // The prefix is the library's and is compared exactly; the words after it come from the system
  // and are left open.
  EXPECT_EQ(kPrefix, outcome.failure.substr(0, sizeof kPrefix - 1));
  // Guards against a bare prefix: the text must be longer than its 14 characters.
  EXPECT_GT(outcome.failure.size(), sizeof kPrefix - 1) << "a reason follows";
}

// The first two cases reach a server whose certificate has to be rejected, the third gets no
// connection.
INSTANTIATE_TEST_SUITE_P(
    Servers, FailingServerTest,
    testing::Values(FailingServerCase{"certificate of an untrusted CA",
                                      "VARNHOLT_TEST_HTTPS_UNTRUSTED_URL"},
                    FailingServerCase{"certificate for another host",
                                      "VARNHOLT_TEST_HTTPS_WRONG_HOST_URL"},
                    FailingServerCase{"nobody listening",
                                      "VARNHOLT_TEST_CLOSED_PORT_URL"}),
    NameCaseByWhat());

}  // namespace
}  // namespace varnholt_test

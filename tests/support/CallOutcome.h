// One call of Varnholt::doHttpRequestResponse captured as a value: either
// the (status, body) it returned or the what() text of the std::exception
// it threw, so that tests can assert on either.

#ifndef VARNHOLT_TESTS_SUPPORT_CALLOUTCOME_H_
#define VARNHOLT_TESTS_SUPPORT_CALLOUTCOME_H_

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace varnholt_test {

using Headers = std::map<std::string, std::string>;

struct CallOutcome {
  bool returned = false;
  int status = 0;
  std::string body;
  // what() of the std::exception, when the call threw one.
  std::string failure;
  // Set when the call threw something that is not a std::exception.
  bool threwForeignType = false;
};

// The four-parameter overload.
CallOutcome Attempt(const std::string& method, const std::string& url,
                    const Headers& headers, const std::string& body);
// The three-parameter overload.
CallOutcome Attempt(const std::string& method, const std::string& url,
                    const Headers& headers);

// The call returned a result.
::testing::AssertionResult Returned(const CallOutcome& outcome);

// The call threw a std::exception with exactly the text `expected`.
::testing::AssertionResult FailedWith(const CallOutcome& outcome,
                                      const std::string& expected);

// The call threw a std::exception reporting a failure of the HTTP client:
// "Http Request: " followed by a reason of its own, which is neither empty
// nor the library's "unknown method".
::testing::AssertionResult FailedInClient(const CallOutcome& outcome);

std::ostream& operator<<(std::ostream& stream, const CallOutcome& outcome);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_CALLOUTCOME_H_

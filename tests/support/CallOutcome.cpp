#include "CallOutcome.h"

#include <exception>

#include "Varnholt.h"

namespace varnholt_test {
namespace {

const std::string _clientFailurePrefix = "Http Request: ";
const std::string _unknownMethod = "Http Request: unknown method";

template <typename Call>
CallOutcome Capture(Call call) {
  CallOutcome outcome;
  try {
    std::pair<int, std::string> reply = call();
    outcome.returned = true;
    outcome.status = reply.first;
    outcome.body = reply.second;
  } catch (const std::exception& failure) {
    outcome.failure = failure.what();
  } catch (...) {
    outcome.threwForeignType = true;
  }
  return outcome;
}

}  // namespace

CallOutcome Attempt(const std::string& method, const std::string& url,
                    const Headers& headers, const std::string& body) {
  return Capture([&] {
    return Varnholt::doHttpRequestResponse(method, url, headers, body);
  });
}

CallOutcome Attempt(const std::string& method, const std::string& url,
                    const Headers& headers) {
  return Capture(
      [&] { return Varnholt::doHttpRequestResponse(method, url, headers); });
}

::testing::AssertionResult Returned(const CallOutcome& outcome) {
  if (outcome.returned) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected a result, got " << outcome;
}

::testing::AssertionResult FailedWith(const CallOutcome& outcome,
                                      const std::string& expected) {
  if (!outcome.returned && !outcome.threwForeignType &&
      outcome.failure == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected a std::exception with \""
                                       << expected << "\", got " << outcome;
}

::testing::AssertionResult FailedInClient(const CallOutcome& outcome) {
  const std::string& text = outcome.failure;
  if (!outcome.returned && !outcome.threwForeignType &&
      text.compare(0, _clientFailurePrefix.size(), _clientFailurePrefix) == 0 &&
      text.size() > _clientFailurePrefix.size() && text != _unknownMethod) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected a std::exception with \"" << _clientFailurePrefix
         << "\" and the client's reason, got " << outcome;
}

std::ostream& operator<<(std::ostream& stream, const CallOutcome& outcome) {
  if (outcome.returned) {
    return stream << "the result (" << outcome.status << ", "
                  << ::testing::PrintToString(outcome.body.substr(0, 300))
                  << (outcome.body.size() > 300 ? "..." : "") << ")";
  }
  if (outcome.threwForeignType) {
    return stream << "an exception not derived from std::exception";
  }
  return stream << "a std::exception with "
                << ::testing::PrintToString(outcome.failure);
}

}  // namespace varnholt_test

#ifndef VARNHOLT_TESTS_WINDOWS_WINDOWSTESTSUPPORT_H_
#define VARNHOLT_TESTS_WINDOWS_WINDOWSTESTSUPPORT_H_

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "HexText.h"
#include "ServerUrl.h"

namespace varnholt::windows_tests {

// The outcome of one call of the library: a result or a failure text.
struct Outcome {
  bool failed = false;
  int status = 0;
  std::string body;
  std::string failure;
};

void PrintTo(const Outcome& outcome, std::ostream* os);

Outcome Call(const std::string& method, const std::string& url,
             const std::map<std::string, std::string>& headers = {},
             const std::optional<std::string>& body = std::string());

// A request as the test server's /echo page returns it.
struct EchoedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;

  // The value of the first header of that name (any case), if any.
  std::optional<std::string> header(std::string_view name) const;
};

EchoedRequest ParseEcho(std::string_view echoed);

// Percent-encodes every byte but letters and digits, for a query value.
std::string QueryEncoded(std::string_view text);

}  // namespace varnholt::windows_tests

#endif  // VARNHOLT_TESTS_WINDOWS_WINDOWSTESTSUPPORT_H_

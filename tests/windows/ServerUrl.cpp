/*
 * Looks up a test server's URL in the environment, and throws with the variable's name when it is
 * unset or empty.
 */
#include "ServerUrl.h"

#include <cstdlib>
#include <stdexcept>

namespace varnholt::windows_tests {

std::string ServerUrl(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(
        std::string(variable) +
        " is not set: run the suite through scripts/test-windows");
  }
  return value;
}

}  // namespace varnholt::windows_tests

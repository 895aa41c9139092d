// Turns table labels into GoogleTest parameter names, which may hold only
// letters, digits and underscores.

#ifndef VARNHOLT_TESTS_INTEGRATION_TESTNAMES_H_
#define VARNHOLT_TESTS_INTEGRATION_TESTNAMES_H_

#include <cctype>
#include <string>

#include "NginxServer.h"

namespace varnholt_test {

// Builds names that GoogleTest accepts, from free text or from a Listener. TestName keeps letters
// and digits, turns each run of other characters into one underscore and drops underscores at both
// ends, so " X-Name: " gives "X_Name"; a label with nothing left gives "empty".
inline std::string TestName(const std::string& label) {
  std::string name;
  // isalnum is undefined for negative values, which a plain char may hold.
  for (unsigned char c : label) {
    bool plain = std::isalnum(c) != 0;
    if (plain) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') {
    name.pop_back();
  }
  return name.empty() ? "empty" : name;
}

inline std::string ListenerName(Listener listener) {
  // Without a default, compilers can warn about an enumerator that has no case.
  switch (listener) {
    case Listener::http:
      return "http";
    case Listener::https:
      return "https";
    case Listener::wrongHost:
      return "wrongHost";
    case Listener::untrusted:
      return "untrusted";
    case Listener::tls12Only:
      return "tls12Only";
    case Listener::tls13Only:
      return "tls13Only";
    case Listener::expired:
      return "expired";
    case Listener::notYetValid:
      return "notYetValid";
    case Listener::legacyTlsOnly:
      return "legacyTlsOnly";
  }
  return "listener";
}

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_INTEGRATION_TESTNAMES_H_

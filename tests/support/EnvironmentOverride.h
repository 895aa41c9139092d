// Environment variables changed for one test and restored afterwards.
//
// Changing the environment races with any thread that reads it, so tests
// use this only between calls, on the test's own thread, while no call of
// the library is running.

#ifndef VARNHOLT_TESTS_SUPPORT_ENVIRONMENTOVERRIDE_H_
#define VARNHOLT_TESTS_SUPPORT_ENVIRONMENTOVERRIDE_H_

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace varnholt_test {

class EnvironmentOverride {
 public:
  EnvironmentOverride() = default;
  // Sets each variable to its value, or unsets it where the value is
  // nullptr.
  EnvironmentOverride(
      std::initializer_list<std::pair<const char*, const char*>> variables);
  // Puts every variable it changed back as it was.
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);

  std::map<std::string, std::optional<std::string>> original_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_ENVIRONMENTOVERRIDE_H_

/*
 * Changes variables of the process environment and puts them back on destruction, saving each
 * one's value just before the first change to it.
 */
#include "EnvironmentOverride.h"

#include <stdlib.h>

namespace varnholt_test {

EnvironmentOverride::EnvironmentOverride(
    std::initializer_list<std::pair<const char*, const char*>> variables) {
  for (const auto& [name, value] : variables) {
    if (value == nullptr) {
      unset(name);
    } else {
      set(name, value);
    }
  }
}

EnvironmentOverride::~EnvironmentOverride() {
  for (const auto& variable : original_) {
    if (variable.second) {
      setenv(variable.first.c_str(), variable.second->c_str(), 1);
    } else {
      unsetenv(variable.first.c_str());
    }
  }
}

void EnvironmentOverride::set(const std::string& name,
                              const std::string& value) {
  remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentOverride::unset(const std::string& name) {
  remember(name);
  unsetenv(name.c_str());
}

void EnvironmentOverride::remember(const std::string& name) {
  // Only the first change saves a value: after set("A", "1") and set("A", "2"), original_ still
  // holds what A was before both. A nullopt means it was not set at all, which differs from set
  // but empty.
  if (original_.count(name) == 0) {
    const char* value = getenv(name.c_str());
    original_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
}

}  // namespace varnholt_test

#ifndef VARNHOLT_TESTS_WINDOWS_TESTCASENAME_H_
#define VARNHOLT_TESTS_WINDOWS_TESTCASENAME_H_

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace varnholt::windows_tests {

// Names a case of a parameterised test after its `what` field.
struct TestCaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char c : std::string(info.param.what)) {
      name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    }
    return name;
  }
};

}  // namespace varnholt::windows_tests

#endif  // VARNHOLT_TESTS_WINDOWS_TESTCASENAME_H_

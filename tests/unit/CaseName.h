#ifndef VARNHOLT_TESTS_UNIT_CASENAME_H_
#define VARNHOLT_TESTS_UNIT_CASENAME_H_

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace varnholt::testing_support {

// Names a case of a parameterised test after its `what` field, so that a
// failure names the case: every character that may not stand in a test name
// becomes "_".
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char c : std::string(info.param.what)) {
      name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    }
    return name;
  }
};

}  // namespace varnholt::testing_support

#endif  // VARNHOLT_TESTS_UNIT_CASENAME_H_

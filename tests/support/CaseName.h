// Names for the cases of parameterised tests, which GoogleTest allows to
// hold only letters, digits and "_": made from a case's label, they say in
// every line of the output which case it is. And the printing of a case as
// its label where GoogleTest shows a parameter.

#ifndef VARNHOLT_TESTS_SUPPORT_CASENAME_H_
#define VARNHOLT_TESTS_SUPPORT_CASENAME_H_

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace varnholt_test {

// The ASCII letters and digits of `label`, each run of other characters
// between them written as one "_"; "empty" when none is left.
inline std::string CaseName(std::string_view label) {
  std::string name;
  for (const char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    if (plain) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '_') {
      name.push_back('_');
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// Names each case after its `what` field: the last argument of
// INSTANTIATE_TEST_SUITE_P for the tables whose cases carry one.
struct NameCaseByWhat {
  template <typename ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return CaseName(info.param.what);
  }
};

namespace case_printing {

// Prints a case as its label, its `what` or `label` field, where GoogleTest
// shows a parameter ("where GetParam() = ...", the test list) instead of
// dumping its bytes. GoogleTest finds it by argument-dependent lookup, so a
// test file brings it into the namespace of its cases:
//   using varnholt_test::case_printing::operator<<;
template <typename Case, typename = decltype(std::declval<const Case&>().what)>
std::ostream& operator<<(std::ostream& stream, const Case& c) {
  return stream << c.what;
}

template <typename Case, typename = decltype(std::declval<const Case&>().label),
          typename = void>
std::ostream& operator<<(std::ostream& stream, const Case& c) {
  return stream << c.label;
}

}  // namespace case_printing

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_CASENAME_H_

// An expectation on text that a program writes line by line, such as the
// library's trace: given lines begin the text's lines in a given order.

#ifndef VARNHOLT_TESTS_SUPPORT_LINESINORDER_H_
#define VARNHOLT_TESTS_SUPPORT_LINESINORDER_H_

#include <string>
#include <vector>

namespace varnholt_test {

// Each of `expected` starts a line of `lines`, in this order (other lines
// may come between them); a failure of the test shows all the lines.
void ExpectInOrder(const std::vector<std::string>& lines,
                   const std::vector<std::string>& expected);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LINESINORDER_H_

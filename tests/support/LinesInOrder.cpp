/*
 * Checks in a single pass that given prefixes begin lines in the given order.
 */
#include "LinesInOrder.h"

#include <cstddef>

#include <gtest/gtest.h>

namespace varnholt_test {

void ExpectInOrder(const std::vector<std::string>& lines,
                   const std::vector<std::string>& expected) {
  std::size_t next = 0;
  for (const std::string& start : expected) {
    while (next < lines.size() && lines[next].rfind(start, 0) != 0) ++next;
    if (next == lines.size()) {
      std::string all;
      for (const std::string& line : lines) all += line + "\n";
      ADD_FAILURE() << "no line starting with \"" << start
                    << "\" in its place in the trace:\n"
                    << all;
      return;
    }
    // Stepping past the match keeps one line from satisfying two entries, so a start that is
    // expected twice needs two such lines.
    ++next;
  }
}

}  // namespace varnholt_test

// The exported class besides the exchange itself: an empty class whose
// assignment operators do nothing but return the object they were called on.

#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "Varnholt.h"

namespace {

static_assert(std::is_empty<Varnholt>::value, "Varnholt holds no data");
static_assert(std::is_copy_constructible<Varnholt>::value,
              "callers may copy it");
static_assert(std::is_move_constructible<Varnholt>::value,
              "callers may move it");

TEST(InterfaceTest, CopyAssignmentReturnsTheObjectItself) {
  Varnholt target;
  const Varnholt source;
  Varnholt& result = (target = source);
  EXPECT_EQ(&target, &result);
}

TEST(InterfaceTest, MoveAssignmentReturnsTheObjectItself) {
  Varnholt target;
  Varnholt source;
  Varnholt& result = (target = std::move(source));
  EXPECT_EQ(&target, &result);
}

}  // namespace

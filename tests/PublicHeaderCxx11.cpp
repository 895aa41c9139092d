// Compiled as C++11: the public header needs nothing newer, and nothing but
// what it includes itself.
#include "Varnholt.h"

#include <type_traits>

static_assert(std::is_empty<Varnholt>::value, "Varnholt holds no data");
static_assert(std::is_copy_constructible<Varnholt>::value &&
                  std::is_move_constructible<Varnholt>::value,
              "callers may copy and move Varnholt objects");
static_assert(std::is_copy_assignable<Varnholt>::value &&
                  std::is_move_assignable<Varnholt>::value,
              "Varnholt keeps its assignment operators");

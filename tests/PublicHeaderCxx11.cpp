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

// The version macros serve the preprocessor and the program alike.
#if VARNHOLT_VERSION_MAJOR < 1 || VARNHOLT_VERSION_MINOR < 0 || \
    VARNHOLT_VERSION_PATCH < 0
#error "Varnholt.h names no version"
#endif
static_assert(sizeof(VARNHOLT_VERSION) >= sizeof("1.0.0"),
              "VARNHOLT_VERSION is a string literal MAJOR.MINOR.PATCH");

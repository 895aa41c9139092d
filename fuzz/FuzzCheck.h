// The failure of a fuzz target's property: printed and aborted, so that
// libFuzzer reports a crash and keeps the input that caused it.

#ifndef VARNHOLT_FUZZ_FUZZCHECK_H_
#define VARNHOLT_FUZZ_FUZZCHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) {                                                \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, \
                   __LINE__, #condition);                              \
      std::abort();                                                    \
    }                                                                  \
  } while (false)

#endif  // VARNHOLT_FUZZ_FUZZCHECK_H_

/* Compiled as C89 with -pedantic-errors: the C interface's header needs
 * nothing newer, and nothing but what it includes itself. */
#include "varnholt_c.h"

typedef int (*VarnholtRequest)(const char*, const char*, const char* const*,
                               size_t, const char*, size_t, int*, char**,
                               size_t*, char**);

static const VarnholtRequest kRequest = varnholt_request;

int CHeaderC89Compiles(void) {
  return kRequest != 0 && VARNHOLT_OK == 0 && VARNHOLT_FAILED == 1 &&
         VARNHOLT_NO_MEMORY == 2 && VARNHOLT_BAD_ARGUMENT == 3;
}

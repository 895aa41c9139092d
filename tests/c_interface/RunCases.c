/* c-interface-cases: puts every case of the table (CInterfaceCases.h)
 * through varnholt_request, as a C program does, against the test server
 * named by VARNHOLT_TEST_HTTP_URL, with VARNHOLT_TEST_CLOSED_PORT_URL for a
 * port on which nothing listens. Prints a line per case and closes with
 * "c-interface: N passed, M failed"; exits 0 only where every case passed. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CInterfaceCases.h"
#include "varnholt_c.h"

/* What an output holds until the library writes it. */
static char kUnset[] = "unset";

/* The URL of a case into url (of size bytes); NULL for kTargetNull. */
static const char* CaseUrl(const struct CInterfaceCase* c, const char* server,
                           const char* closed_port, char* url, size_t size) {
  switch (c->target) {
    case kTargetServer:
      snprintf(url, size, "%s%s", server, c->path);
      return url;
    case kTargetClosedPort:
      snprintf(url, size, "%s%s", closed_port, c->path);
      return url;
    case kTargetLiteral:
      return c->path;
    default:
      return NULL;
  }
}

/* Releases an output that the library wrote. */
static void Release(char* text) {
  if (text != kUnset) varnholt_free(text);
}

int main(void) {
  const char* server = getenv("VARNHOLT_TEST_HTTP_URL");
  const char* closed_port = getenv("VARNHOLT_TEST_CLOSED_PORT_URL");
  size_t index;
  unsigned long passed = 0;
  unsigned long failed = 0;
  if (server == NULL || closed_port == NULL) {
    fprintf(stderr,
            "c-interface-cases: VARNHOLT_TEST_HTTP_URL and "
            "VARNHOLT_TEST_CLOSED_PORT_URL name the servers\n");
    return 2;
  }
  for (index = 0; index < kCInterfaceCaseCount; ++index) {
    const struct CInterfaceCase* c = &kCInterfaceCases[index];
    const int nulls = c->null_outputs;
    char url[1024];
    char why[512];
    int status = -1;
    char* response = kUnset;
    size_t response_len = 12345;
    char* error = kUnset;
    const int code = varnholt_request(
        c->method, CaseUrl(c, server, closed_port, url, sizeof url),
        c->header_pairs, c->header_count, c->body, c->body_len,
        (nulls & kNullStatus) ? NULL : &status,
        (nulls & kNullResponse) ? NULL : &response,
        (nulls & kNullResponseLength) ? NULL : &response_len,
        (nulls & kNullError) ? NULL : &error);
    if (CInterfaceOutcomeMatches(c, code, status, response, response_len, error,
                                 why, sizeof why)) {
      printf("ok: %s\n", c->name);
      ++passed;
    } else {
      printf("FAILED: %s: %s\n", c->name, why);
      ++failed;
    }
    Release(response);
    Release(error);
  }
  varnholt_free(NULL);
  printf("c-interface: %lu passed, %lu failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

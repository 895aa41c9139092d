/*
 * Edits the process-wide environment with setenv and unsetenv, which are unsafe beside threads
 * that read it, and overwrites values already set.
 */
#include "ClientEnvironment.h"

#include <stdlib.h>

namespace varnholt_bench {

void PrepareClientEnvironment(const std::string& trustBundle) {
  for (const char* variable :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
        "ALL_PROXY", "no_proxy", "NO_PROXY", "SSL_CERT_DIR"}) {
    unsetenv(variable);
  }
  setenv("SSL_CERT_FILE", trustBundle.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace varnholt_bench

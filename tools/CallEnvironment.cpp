/*
 * Carries options over into the process's environment, where the code that makes the call looks
 * for them. ApplyCallEnvironment decides which variables change, and its helpers turn a system
 * error into an EnvironmentError. It must run before the call. An error partway leaves the earlier
 * changes in place.
 */
#include "CallEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace varnholt::tool {

namespace {

#if defined(_WIN32)
// The library reads its trace variable from the process's environment.
void Set(const char* name, const std::string& value) {
  if (SetEnvironmentVariableA(name, value.c_str()) == FALSE) {
    throw EnvironmentError(std::string("cannot set ") + name);
  }
}
#else
void Set(const char* name, const std::string& value) {
  // The 1 replaces a value that the variable already has.
  if (setenv(name, value.c_str(), 1) != 0) {
    throw EnvironmentError(std::string("cannot set ") + name + ": " +
                           std::strerror(errno));
  }
}

void Unset(const char* name) {
  // Unsetting a variable that does not exist succeeds, so callers need not look first.
  if (unsetenv(name) != 0) {
    throw EnvironmentError(std::string("cannot unset ") + name + ": " +
                           std::strerror(errno));
  }
}
#endif

}  // namespace

void ApplyCallEnvironment(const CommandLine& commandLine) {
  if (commandLine.trace) Set("VARNHOLT_TRACE", "1");
#if !defined(_WIN32)
  if (commandLine.caCertFile) Set("SSL_CERT_FILE", *commandLine.caCertFile);
  // An absent option leaves the inherited proxies alone; an empty one removes them.
  if (commandLine.proxy) {
    if (commandLine.proxy->empty()) {
      for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy",
                               "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        Unset(name);
      }
    } else {
      Set("http_proxy", *commandLine.proxy);
      Set("https_proxy", *commandLine.proxy);
    }
  }
  if (commandLine.noProxy) {
    if (commandLine.noProxy->empty()) {
      Unset("no_proxy");
      Unset("NO_PROXY");
    } else {
      Set("no_proxy", *commandLine.noProxy);
    }
  }
#endif
}

}  // namespace varnholt::tool

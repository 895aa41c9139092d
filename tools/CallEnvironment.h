// The environment that --cacert, -x, --noproxy and -v set for the call: the
// library reads its trust store and its trace, and libcurl its proxies,
// from there (--cacert, -x and --noproxy on POSIX systems only; on Windows
// the parser refuses them).

#ifndef VARNHOLT_TOOLS_CALLENVIRONMENT_H_
#define VARNHOLT_TOOLS_CALLENVIRONMENT_H_

#include <stdexcept>

#include "CommandLine.h"

namespace varnholt::tool {

// An environment variable that could not be set; what() says which.
class EnvironmentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sets, before the call:
//   --cacert FILE  SSL_CERT_FILE=FILE (SSL_CERT_DIR stays as it is);
//   -x URL         http_proxy=URL and https_proxy=URL, which libcurl reads
//                  before HTTPS_PROXY and all_proxy / ALL_PROXY; with an
//                  empty URL it unsets all of them (and HTTP_PROXY), so that
//                  no proxy is used;
//   --noproxy LIST no_proxy=LIST, which libcurl reads before NO_PROXY; with
//                  an empty LIST it unsets both, so that no host is excepted;
//   -v             VARNHOLT_TRACE=1, on Windows too: the library's trace of
//                  the call goes to stderr.
// Throws EnvironmentError.
void ApplyCallEnvironment(const CommandLine& commandLine);

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_CALLENVIRONMENT_H_

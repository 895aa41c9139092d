// Debian's nginx as the harness runs it, for the tests' and the benchmarks'
// servers: in the foreground, from a prefix of its own, on free ports of
// 127.0.0.1, ready only once it holds all of them.

#ifndef VARNHOLT_TESTS_SUPPORT_NGINXPROCESS_H_
#define VARNHOLT_TESTS_SUPPORT_NGINXPROCESS_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace varnholt_test {

// The main-context directives for an nginx run from `prefix`: its pid file
// and error log there and, running as root, the current user for the
// workers (nginx would hand its temporary directories to nobody, which
// fails in a user namespace and cannot read a private prefix).
std::string NginxMainDirectives(const std::string& prefix);

// The http-context directives that keep nginx's temporary files under
// `prefix`/temp (StartNginx makes the directories).
std::string NginxTemporaryPaths(const std::string& prefix);

struct RunningNginx {
  std::unique_ptr<ChildProcess> process;  // stopped when it is destroyed
  std::vector<int> ports;
};

// Starts nginx with the configuration that `configuration` gives for
// `portCount` distinct free ports (written to `prefix`/nginx.conf; its
// output goes to `prefix`/logs/nginx.out) and waits until nginx holds them
// all: its pid file names it, which nginx writes only once it holds every
// listening socket (until then a port may answer for another process that
// took it after it was chosen), and every port accepts. When nginx exits
// first, most likely because a port was taken meanwhile, it tries again
// with other ports. Throws std::runtime_error, quoting nginx's logs, when
// it cannot.
RunningNginx StartNginx(
    const std::string& prefix, std::size_t portCount,
    const std::function<std::string(const std::vector<int>& ports)>&
        configuration);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_NGINXPROCESS_H_

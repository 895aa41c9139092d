// Whether this process runs in a network namespace of its own, where the
// loopback interface is the only one and nothing can leave the machine, and
// programs that resolve names from a hosts file of the test's own.

#ifndef VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_
#define VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_

#include <string>
#include <vector>

namespace varnholt_test {

// True when "lo" is the only network interface.
bool OnlyLoopbackNetwork();

// The command that runs `command` in a mount namespace of its own
// (unshare -m) in which the file `hostsPath` is bound over /etc/hosts, so
// that the names it lists resolve to its addresses; for RunToCompletion or
// ChildProcess. Needs the privilege to make a mount namespace (root, or
// root of a user namespace).
std::vector<std::string> WithHostsFile(const std::string& hostsPath,
                                       const std::vector<std::string>& command);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_

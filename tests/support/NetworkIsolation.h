// Whether this process runs in a network namespace of its own, where the
// loopback interface is the only one and nothing can leave the machine.

#ifndef VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_
#define VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_

namespace varnholt_test {

// True when "lo" is the only network interface.
bool OnlyLoopbackNetwork();

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_NETWORKISOLATION_H_

#ifndef VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_
#define VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_

#include <string>

namespace varnholt_bench {

// A throwaway CA and server certificates it signed: one for IP:127.0.0.1
// and DNS:localhost, one for the loopback addresses 127.0.0.1 to
// 127.0.0.<hosts> as IP subject-alternative names; plus the trust store
// every client in the benchmarks uses: the system's CA bundle with the test
// CA appended, so that a client that builds a new TLS context pays for
// parsing a real bundle.
struct BenchPki {
  std::string serverCertificate;
  std::string serverKey;
  std::string hostsCertificate;
  std::string hostsKey;
  std::string trustBundle;
};

// The system CA bundle that the trust store starts from (Debian's).
extern const char* const kSystemCaBundle;

// Generates the PKI into directory with the tests' make-test-pki.sh, and
// the certificate for 127.0.0.1 .. 127.0.0.<hosts> with the openssl tool.
// Throws std::runtime_error when openssl or the system bundle is missing.
BenchPki MakeBenchPki(const std::string& directory, int hosts);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_

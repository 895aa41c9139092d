#ifndef VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_
#define VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_

#include <string>

namespace varnholt_bench {

// A throwaway CA and a server certificate it signed, for IP:127.0.0.1 and
// DNS:localhost, plus the trust store every client in the benchmarks uses:
// the system's CA bundle with the test CA appended, so that a client that
// builds a new TLS context pays for parsing a real bundle.
struct BenchPki {
  std::string serverCertificate;
  std::string serverKey;
  std::string trustBundle;
};

// The system CA bundle that the trust store starts from (Debian's).
extern const char* const kSystemCaBundle;

// Generates the PKI into directory with the tests' make-test-pki.sh.
// Throws std::runtime_error when openssl or the system bundle is missing.
BenchPki MakeBenchPki(const std::string& directory);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_BENCHPKI_H_

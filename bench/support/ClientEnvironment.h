#ifndef VARNHOLT_BENCH_SUPPORT_CLIENTENVIRONMENT_H_
#define VARNHOLT_BENCH_SUPPORT_CLIENTENVIRONMENT_H_

#include <string>

namespace varnholt_bench {

// Makes every client in this process talk to loopback directly and trust
// exactly trustBundle: removes the proxy variables and SSL_CERT_DIR, and
// names trustBundle in SSL_CERT_FILE (which the library honours). Names the
// UTF-8 locale C.UTF-8 in LC_ALL, so that the library hands response bodies
// back byte for byte. Call it before any thread starts.
void PrepareClientEnvironment(const std::string& trustBundle);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_CLIENTENVIRONMENT_H_

#include "BenchPki.h"

#include "FileContent.h"
#include "TestPki.h"

namespace varnholt_bench {

const char* const kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

BenchPki MakeBenchPki(const std::string& directory) {
  // The tests' PKI: a test CA and a server certificate for 127.0.0.1 and
  // localhost.
  const varnholt_test::TestPki test(directory + "/pki");
  BenchPki pki;
  pki.serverCertificate = test.file("server.crt");
  pki.serverKey = test.file("server.key");
  pki.trustBundle = directory + "/trust-bundle.pem";
  std::string bundle = varnholt_test::ReadFileBytes(kSystemCaBundle);
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  varnholt_test::WriteFileBytes(
      pki.trustBundle,
      bundle + varnholt_test::ReadFileBytes(test.file("ca.crt")));
  return pki;
}

}  // namespace varnholt_bench

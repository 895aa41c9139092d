/*
 * Builds the certificates and the trust store on disk and returns their paths. The test CA comes
 * first, since the openssl command signs the hosts certificate with its key and the trust bundle
 * ends with its certificate. The steps share the files of the TestPki object, and the BenchPki
 * paths tell openssl where to write.
 */
#include "BenchPki.h"

#include "ChildProcess.h"
#include "FileContent.h"
#include "TestPki.h"

namespace varnholt_bench {
namespace {

// Signs a certificate with the test CA for every address from 127.0.0.1
// to 127.0.0.<hosts>, as make-test-pki.sh signs its loopback one.
void MakeHostsCertificate(const varnholt_test::TestPki& test, int hosts,
                          const BenchPki& pki) {
  std::string addresses;
  for (int host = 1; host <= hosts; ++host) {
    addresses +=
        (host == 1 ? "IP:127.0.0." : ", IP:127.0.0.") + std::to_string(host);
  }
  // The section name "hosts" in this file has to match the -extensions argument below.
  const std::string extensions = test.file("hosts.cnf");
  varnholt_test::WriteFileBytes(extensions,
                                "[hosts]\n"
                                "basicConstraints = critical, CA:FALSE\n"
                                "keyUsage = critical, digitalSignature\n"
                                "extendedKeyUsage = serverAuth\n"
                                "subjectAltName = " +
                                    addresses +
                                    "\n"
                                    "subjectKeyIdentifier = hash\n"
                                    "authorityKeyIdentifier = keyid\n");
  // -CA and -CAkey make req issue a certificate signed by the test CA where -x509 alone would
  // self-sign. -noenc leaves the new key without a passphrase and -subj supplies the name, so that
  // openssl has nothing to prompt for.
  varnholt_test::RunToCompletion({"openssl",
                                  "req",
                                  "-new",
                                  "-x509",
                                  "-newkey",
                                  "ec",
                                  "-pkeyopt",
                                  "ec_paramgen_curve:P-256",
                                  "-noenc",
                                  "-keyout",
                                  pki.hostsKey,
                                  "-subj",
                                  "/CN=loopback hosts",
                                  "-days",
                                  "30",
                                  "-CA",
                                  test.file("ca.crt"),
                                  "-CAkey",
                                  test.file("ca.key"),
                                  "-config",
                                  extensions,
                                  "-extensions",
                                  "hosts",
                                  "-out",
                                  pki.hostsCertificate},
                                 test.file("hosts.log"));
}

}  // namespace

const char* const kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

BenchPki MakeBenchPki(const std::string& directory, int hosts) {
  // The tests' PKI: a test CA and a server certificate for 127.0.0.1 and
  // localhost.
  const varnholt_test::TestPki test(directory + "/pki");
  BenchPki pki;
  pki.serverCertificate = test.file("server.crt");
  pki.serverKey = test.file("server.key");
  pki.hostsCertificate = test.file("hosts.crt");
  pki.hostsKey = test.file("hosts.key");
  // Needs hostsCertificate and hostsKey set already, as it passes them to openssl as output paths.
  MakeHostsCertificate(test, hosts, pki);
  pki.trustBundle = directory + "/trust-bundle.pem";
  std::string bundle = varnholt_test::ReadFileBytes(kSystemCaBundle);
  // Without a newline at the end of the system bundle, the CA's BEGIN line would join the last END
  // line and the PEM block would not be recognised.
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  varnholt_test::WriteFileBytes(
      pki.trustBundle,
      bundle + varnholt_test::ReadFileBytes(test.file("ca.crt")));
  return pki;
}

}  // namespace varnholt_bench

#include "BenchPki.h"

#include "ChildProcess.h"
#include "FileContent.h"

namespace varnholt_bench {
namespace {

const char* const _extensions = R"([req]
distinguished_name = subject

[subject]

[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

// The arguments that make a new P-256 key and a certificate valid for two
// days, with the extensions of one section of _extensions.
std::vector<std::string> NewCertificate(const std::string& directory,
                                        const std::string& name,
                                        const std::string& subject,
                                        const std::string& section) {
  return {"openssl",
          "req",
          "-new",
          "-x509",
          "-newkey",
          "ec",
          "-pkeyopt",
          "ec_paramgen_curve:P-256",
          "-noenc",
          "-keyout",
          directory + "/" + name + ".key",
          "-subj",
          subject,
          "-days",
          "2",
          "-config",
          directory + "/extensions.cnf",
          "-extensions",
          section,
          "-out",
          directory + "/" + name + ".crt"};
}

}  // namespace

const char* const kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

BenchPki MakeBenchPki(const std::string& directory) {
  const std::string log = directory + "/openssl.log";
  WriteFile(directory + "/extensions.cnf", _extensions);
  RunToCompletion(
      NewCertificate(directory, "ca", "/CN=Varnholt Bench CA", "ca"), log);
  std::vector<std::string> server =
      NewCertificate(directory, "server", "/CN=localhost", "server");
  server.insert(server.end(), {"-CA", directory + "/ca.crt", "-CAkey",
                               directory + "/ca.key"});
  RunToCompletion(server, log);

  BenchPki pki;
  pki.serverCertificate = directory + "/server.crt";
  pki.serverKey = directory + "/server.key";
  pki.trustBundle = directory + "/trust-bundle.pem";
  std::string bundle = ReadFile(kSystemCaBundle);
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  WriteFile(pki.trustBundle, bundle + ReadFile(directory + "/ca.crt"));
  return pki;
}

}  // namespace varnholt_bench

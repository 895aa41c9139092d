#ifndef VARNHOLT_PLATFORM_POSIX_SERVERCERTIFICATECHECKS_H_
#define VARNHOLT_PLATFORM_POSIX_SERVERCERTIFICATECHECKS_H_

#include <openssl/x509_vfy.h>

#include <string>

namespace varnholt::platform {

// What a TLS server's own certificate must be beyond what OpenSSL verifies
// of a chain, as browsers' verifiers have it:
//   - it names its host in a DNS or IP subject alternative name: libcurl
//     would otherwise match the host against the common name, which
//     RFC 9525 forbids;
//   - it is not marked as a CA's (basicConstraints CA:TRUE) where an
//     issuer vouches for it: a CA certificate is not one for a server. A
//     certificate trusted as itself (a self-signed one in the trust store,
//     which openssl req -x509 marks CA:TRUE by default) is its own anchor
//     and is exempt.
// Makes every verification under `store` apply them.
void AddServerCertificateChecks(X509_STORE* store);

// The reason, in the caller's terms, for a verification that ended with
// `verifyResult` (an X509_V_ERR_ code) because of these checks; empty for
// any other result, whose reason libcurl gives well enough.
std::string ServerCertificateRefusal(long verifyResult);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_SERVERCERTIFICATECHECKS_H_

#include "platform/posix/ServerCertificateChecks.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace varnholt::platform {
namespace {

// The result of a certificate without a host name in a subject alternative
// name: OpenSSL's code for a check of the application's own, which OpenSSL
// never raises itself.
constexpr int kNoHostName = X509_V_ERR_APPLICATION_VERIFICATION;

bool NamesAHost(X509* certificate) {
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  if (names == nullptr) return false;
  bool found = false;
  for (int i = 0; i < sk_GENERAL_NAME_num(names) && !found; ++i) {
    const int type = sk_GENERAL_NAME_value(names, i)->type;
    found = type == GEN_DNS || type == GEN_IPADD;
  }
  GENERAL_NAMES_free(names);
  return found;
}

// Runs after OpenSSL's own check of each certificate of the chain, from the
// anchor down to the server's own at depth 0, which is the last.
int CheckCertificate(int ok, X509_STORE_CTX* context) {
  if (ok == 0 || X509_STORE_CTX_get_error_depth(context) != 0) return ok;
  X509* certificate = X509_STORE_CTX_get_current_cert(context);
  if (certificate == nullptr) return ok;
  if (!NamesAHost(certificate)) {
    X509_STORE_CTX_set_error(context, kNoHostName);
    return 0;
  }
  const bool ownAnchor = sk_X509_num(X509_STORE_CTX_get0_chain(context)) == 1;
  if (!ownAnchor && X509_check_ca(certificate) != 0) {
    X509_STORE_CTX_set_error(context, X509_V_ERR_INVALID_PURPOSE);
    return 0;
  }
  return ok;
}

}  // namespace

void AddServerCertificateChecks(X509_STORE* store) {
  X509_STORE_set_verify_cb(store, &CheckCertificate);
}

std::string ServerCertificateRefusal(long verifyResult) {
  if (verifyResult == kNoHostName) {
    return "The server's certificate names no host: it has no subject "
           "alternative name";
  }
  return std::string();
}

}  // namespace varnholt::platform

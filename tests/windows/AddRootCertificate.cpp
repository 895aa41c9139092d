// add-root-certificate: puts a CA certificate into the Windows machine's
// trusted root store, where WinHTTP's certificate checks find it. The test
// suite runs it inside its scratch Wine prefix (Wine's certutil is a stub).
//
//   add-root-certificate.exe CERTIFICATE.pem|.der

// windows.h must come first: wincrypt.h builds on its types.
#include <windows.h>
//
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DER bytes of a certificate file in PEM or DER form.
std::vector<BYTE> CertificateBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  if (content.rfind("-----BEGIN", 0) != 0) {
    return std::vector<BYTE>(content.begin(), content.end());
  }
  DWORD size = 0;
  if (!CryptStringToBinaryA(content.data(), static_cast<DWORD>(content.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(content.data(), static_cast<DWORD>(content.size()),
                            CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: add-root-certificate CERTIFICATE\n");
    return 2;
  }
  const std::vector<BYTE> der = CertificateBytes(argv[1]);
  if (der.empty()) {
    std::fprintf(stderr,
                 "add-root-certificate: cannot read a certificate from %s\n",
                 argv[1]);
    return 1;
  }
  HCERTSTORE store = CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG, L"Root");
  if (store == nullptr) {
    std::fprintf(stderr,
                 "add-root-certificate: cannot open the Root store (%lu)\n",
                 GetLastError());
    return 1;
  }
  const BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  const DWORD error = GetLastError();
  CertCloseStore(store, 0);
  if (!added) {
    std::fprintf(
        stderr,
        "add-root-certificate: the store refused the certificate (%lu)\n",
        error);
    return 1;
  }
  return 0;
}

#ifndef VARNHOLT_PLATFORM_POSIX_TRUSTSTORE_H_
#define VARNHOLT_PLATFORM_POSIX_TRUSTSTORE_H_

#include <curl/curl.h>

#include <memory>

namespace varnholt::platform {

// The certificates that TLS peers are verified against: libcurl's built-in
// CA bundle and directory, or the ones that the standard OpenSSL variables
// SSL_CERT_FILE and SSL_CERT_DIR name. Where libcurl runs on OpenSSL, the
// store is loaded once per process (again when those variables change, and
// in a fork() child) on the first TLS connection that needs it, and shared
// by every new TLS connection instead of each parsing the whole bundle.
class TrustStore {
 public:
  // The store as the environment names it now. Loads nothing.
  static TrustStore Current();

  // Lets go of the loaded store, which ends once no connection uses it;
  // the next TLS connection loads it again.
  static void Release() noexcept;

  // Changes whenever the store does: connections and TLS sessions verified
  // under another generation must not be used under this one.
  unsigned generation() const noexcept { return generation_; }

  // Makes a TLS transfer verify its peer against this store, loading the
  // store if no transfer has yet. Where libcurl runs on OpenSSL, its new
  // connections also check the server's own certificate
  // (ServerCertificateChecks.h) and record whether their server sent
  // close_notify (TlsClosure.h).
  // Throws PlatformException when the files cannot be read. The TrustStore
  // must outlive the transfer.
  void applyTo(CURL* handle) const;

  struct Shared;  // the store of one generation; private to the .cpp

 private:
  std::shared_ptr<Shared> shared_;
  unsigned generation_ = 0;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_TRUSTSTORE_H_

// The test PKI that make-test-pki.sh generates: a trusted test CA with a
// certificate for 127.0.0.1/localhost and one for another host name, and an
// untrusted CA with a certificate for 127.0.0.1/localhost.

#ifndef VARNHOLT_TESTS_SUPPORT_TESTPKI_H_
#define VARNHOLT_TESTS_SUPPORT_TESTPKI_H_

#include <string>

namespace varnholt_test {

class TestPki {
 public:
  // Generates the PKI into `directory`; throws std::runtime_error on
  // failure.
  explicit TestPki(const std::string& directory);

  // The path of one of the script's files ("ca.crt", "server.key", ...).
  std::string file(const std::string& name) const {
    return directory_ + "/" + name;
  }

  // The test CA as an OpenSSL hashed directory.
  std::string hashedCaDirectory() const { return file("certs"); }

 private:
  std::string directory_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_TESTPKI_H_

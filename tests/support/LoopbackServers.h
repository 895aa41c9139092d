// The servers of the integration tests, started once per test binary as a
// GoogleTest environment, in a scratch directory of their own:
//
// - a test PKI (make-test-pki.sh), with SSL_CERT_FILE naming its CA and
//   SSL_CERT_DIR unset, so the test CA is the trust store;
// - the echo server and nginx, both on 127.0.0.1;
// - on first use, a Latin-1 locale "de_DE.ISO-8859-1" compiled by localedef
//   into the scratch directory.
//
// Before anything starts it unsets every proxy variable, so no request can
// go through a proxy, and the locale variables (LC_ALL, LC_CTYPE, LANG,
// LOCPATH), so the environment names the C locale, which counts as UTF-8.

#ifndef VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVERS_H_
#define VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVERS_H_

#include <locale.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EchoServer.h"
#include "NginxServer.h"
#include "ScratchDirectory.h"
#include "TestPki.h"

namespace varnholt_test {

class LoopbackServers : public ::testing::Environment {
 public:
  // The environment registered for this test binary.
  static LoopbackServers& Get();

  // The name of the Latin-1 locale that latin1Locale() loads.
  static constexpr const char* latin1LocaleName = "de_DE.ISO-8859-1";

  LoopbackServers();
  ~LoopbackServers() override;

  void SetUp() override;
  void TearDown() override;

  EchoServer& echo() { return *echo_; }
  NginxServer& nginx() { return *nginx_; }
  const TestPki& pki() const { return *pki_; }

  // The directory that holds the compiled Latin-1 locale (for LOCPATH),
  // compiling it on first use.
  const std::string& localeDirectory();

  // The locale "de_DE.ISO-8859-1" for uselocale. Call it while no other
  // call is running: loading the locale sets LOCPATH for a moment.
  locale_t latin1Locale();

 private:
  void start();

  std::unique_ptr<ScratchDirectory> scratch_;
  std::unique_ptr<TestPki> pki_;
  std::unique_ptr<EchoServer> echo_;
  std::unique_ptr<NginxServer> nginx_;
  std::string localeDirectory_;
  locale_t latin1Locale_ = nullptr;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LOOPBACKSERVERS_H_

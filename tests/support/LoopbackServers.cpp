#include "LoopbackServers.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "ChildProcess.h"
#include "EnvironmentOverride.h"

namespace varnholt_test {
namespace {

LoopbackServers* _registered = nullptr;

const char* const _proxyVariables[] = {
    "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
    "ALL_PROXY",  "all_proxy",   "no_proxy",   "NO_PROXY"};
const char* const _localeVariables[] = {"LC_ALL", "LC_CTYPE", "LANG",
                                        "LOCPATH"};

}  // namespace

LoopbackServers& LoopbackServers::Get() {
  if (_registered == nullptr) {
    throw std::logic_error("no LoopbackServers environment is registered");
  }
  return *_registered;
}

LoopbackServers::LoopbackServers() { _registered = this; }

LoopbackServers::~LoopbackServers() {
  if (_registered == this) {
    _registered = nullptr;
  }
}

void LoopbackServers::SetUp() {
  try {
    start();
  } catch (const std::exception& failure) {
    FAIL() << "the loopback servers did not start: " << failure.what();
  }
}

void LoopbackServers::start() {
  // The environment changes come first, while this is the only thread.
  for (const char* variable : _proxyVariables) {
    unsetenv(variable);
  }
  for (const char* variable : _localeVariables) {
    unsetenv(variable);
  }
  scratch_ = std::make_unique<ScratchDirectory>("varnholt-integration");
  pki_ = std::make_unique<TestPki>(scratch_->file("pki"));
  setenv("SSL_CERT_FILE", pki_->file("ca.crt").c_str(), 1);
  unsetenv("SSL_CERT_DIR");

  echo_ = std::make_unique<EchoServer>();
  std::filesystem::create_directory(scratch_->file("nginx"));
  nginx_ = std::make_unique<NginxServer>(scratch_->file("nginx"), *pki_,
                                         echo_->port());
}

void LoopbackServers::TearDown() {
  nginx_.reset();
  echo_.reset();
  if (latin1Locale_ != nullptr) {
    freelocale(latin1Locale_);
    latin1Locale_ = nullptr;
  }
  pki_.reset();
  scratch_.reset();
}

const std::string& LoopbackServers::localeDirectory() {
  if (localeDirectory_.empty()) {
    std::string directory = scratch_->file("locales");
    std::filesystem::create_directory(directory);
    RunToCompletion({"localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                     directory + "/" + latin1LocaleName},
                    scratch_->file("localedef.log"));
    localeDirectory_ = directory;
  }
  return localeDirectory_;
}

locale_t LoopbackServers::latin1Locale() {
  if (latin1Locale_ == nullptr) {
    EnvironmentOverride localePath;
    localePath.set("LOCPATH", localeDirectory());
    latin1Locale_ = newlocale(LC_ALL_MASK, latin1LocaleName, nullptr);
    if (latin1Locale_ == nullptr) {
      throw std::runtime_error(std::string("newlocale ") + latin1LocaleName +
                               " failed with LOCPATH=" + localeDirectory_);
    }
  }
  return latin1Locale_;
}

}  // namespace varnholt_test

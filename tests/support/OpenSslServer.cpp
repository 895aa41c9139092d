#include "OpenSslServer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "FileContent.h"
#include "LoopbackSocket.h"

namespace varnholt_test {

OpenSslServer::OpenSslServer(const TestPki& pki,
                             const std::vector<std::string>& options)
    : OpenSslServer(pki, "server", options) {}

OpenSslServer::OpenSslServer(const TestPki& pki, const std::string& certificate,
                             const std::vector<std::string>& options)
    : scratch_("varnholt-s-server") {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> command = {
        "openssl", "s_server",
        "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   pki.file(certificate + ".crt"),
        "-key",    pki.file(certificate + ".key"),
        "-www"};
    command.insert(command.end(), options.begin(), options.end());
    process_ =
        std::make_unique<ChildProcess>(command, scratch_.file("s_server.log"));
    if (awaitReady()) {
      return;
    }
  }
  throw std::runtime_error("openssl s_server did not start:\n" +
                           ReadFileBytes(scratch_.file("s_server.log")));
}

std::string OpenSslServer::url() const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

bool OpenSslServer::awaitReady() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // s_server prints ACCEPT once it holds the port; before that the port
    // may answer for another process that took it meanwhile.
    if (ReadFileBytes(scratch_.file("s_server.log")).find("ACCEPT\n") !=
            std::string::npos &&
        AcceptsConnections(port_)) {
      return true;
    }
    if (process_->hasExited()) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  process_->stop();
  return false;
}

}  // namespace varnholt_test

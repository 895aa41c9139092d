/*
 * Generates an nginx configuration in a scratch directory and starts nginx with it. The
 * constructor creates the certificates and the large file first, then stores the four ports before
 * configuration() reads them. The URL and path helpers rely on those same ports and on the same
 * prefix, so they agree with what nginx was told.
 */
#include "LoopbackNginx.h"

#include <utility>
#include <vector>

#include "FileContent.h"
#include "NginxProcess.h"

namespace varnholt_bench {

// configuration() pastes this text into a single-quoted nginx string, so it must hold no single
// quote and no "$", which nginx would take for a variable.
const std::string& LoopbackNginx::SmallJson() {
  static const std::string json =
      R"({"id":48151623,"name":"varnholt-bench","tags":["alpha","beta"],)"
      R"("active":true,"score":98.6})";
  return json;
}

const std::string& LoopbackNginx::LargeBody() {
  static const std::string body = [] {
    const std::size_t size = std::size_t{1} << 20;
    std::string text;
    for (int line = 0;; ++line) {
      const std::string next =
          "line " + std::to_string(line) +
          ": plain ASCII words, caf\xC3\xA9 cr\xC3\xA8me, 12 \xE2\x82\xAC, "
          "clef \xF0\x9D\x84\x9E\n";
      if (text.size() + next.size() > size) break;
      text += next;
    }
    text.append(size - text.size(), ' ');
    return text;
  }();
  return body;
}

// scratch_ is declared before pki_ and so exists when its path is used here; keep that order in
// the class.
LoopbackNginx::LoopbackNginx() : pki_(MakeBenchPki(scratch_.path(), kHosts)) {
  const std::string& prefix = scratch_.path();
  // The configuration's root is prefix/html, so the URL /large maps to this file.
  varnholt_test::WriteFileBytes(prefix + "/html/large", LargeBody());
  varnholt_test::RunningNginx nginx = varnholt_test::StartNginx(
      prefix, 4, [this](const std::vector<int>& ports) {
        httpPort_ = ports[0];
        httpsPort_ = ports[1];
        loggedHttpPort_ = ports[2];
        loggedHttpsPort_ = ports[3];
        return configuration();
      });
  process_ = std::move(nginx.process);
}

// Members go in reverse order of declaration, so process_ is destroyed before the scratch
// directory that nginx uses.
LoopbackNginx::~LoopbackNginx() = default;

std::string LoopbackNginx::httpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
}

std::string LoopbackNginx::httpsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + path;
}

std::string LoopbackNginx::loggedUrl(bool https, int host,
                                     const std::string& path) const {
  return (https ? "https://127.0.0." : "http://127.0.0.") +
         std::to_string(host) + ":" +
         std::to_string(https ? loggedHttpsPort_ : loggedHttpPort_) + path;
}

std::string LoopbackNginx::connectionLog() const {
  return scratch_.path() + "/logs/connections.log";
}

std::string LoopbackNginx::textFile(const std::string& name) const {
  return scratch_.path() + "/html/text/" + name;
}

std::string LoopbackNginx::configuration() const {
  const std::string& prefix = scratch_.path();
  const std::string routes =
      "    location = /json { default_type application/json; return 200 '" +
      SmallJson() +
      "'; }\n"
      "    location = /large { default_type 'text/plain; charset=utf-8'; }\n"
      "    location /text/ { default_type 'text/plain; charset=utf-8'; }\n";
  // Every address of the logged listeners, on one port.
  const auto listenOnEachHost = [](int port, const char* parameters) {
    std::string directives;
    for (int host = 1; host <= kHosts; ++host) {
      directives += "    listen 127.0.0." + std::to_string(host) + ":" +
                    std::to_string(port) + parameters + " reuseport;\n";
    }
    return directives;
  };
  const std::string logged =
      "    access_log " + connectionLog() + " connections;\n";
  // The empty types block keeps file extensions from choosing a content type, so each location's
  // default_type applies. The log_format must stay in step with ConnectionLog::read, which expects
  // a number, one space and the session flag.
  return "daemon off;\nmaster_process on;\nworker_processes " +
         std::to_string(kWorkers) + ";\n" +
         varnholt_test::NginxMainDirectives(prefix) +
         "events { worker_connections 4096; }\n" +
         "http {\n"
         "  access_log off;\n"
         "  log_format connections '$connection $ssl_session_reused';\n" +
         varnholt_test::NginxTemporaryPaths(prefix) +
         "  server_tokens off;\n"
         "  types { }\n"
         "  default_type application/octet-stream;\n"
         "  sendfile on;\n"
         "  keepalive_requests 100000000;\n"
         "  keepalive_timeout 600s;\n"
         "  root " +
         prefix + "/html;\n" +
         "  server {\n    listen 127.0.0.1:" + std::to_string(httpPort_) +
         " reuseport;\n" + routes + "  }\n" +
         "  server {\n    listen 127.0.0.1:" + std::to_string(httpsPort_) +
         " ssl reuseport;\n    ssl_certificate " + pki_.serverCertificate +
         ";\n    ssl_certificate_key " + pki_.serverKey + ";\n" + routes +
         "  }\n" + "  server {\n" + listenOnEachHost(loggedHttpPort_, "") +
         logged + routes + "  }\n" + "  server {\n" +
         listenOnEachHost(loggedHttpsPort_, " ssl") + "    ssl_certificate " +
         pki_.hostsCertificate + ";\n    ssl_certificate_key " + pki_.hostsKey +
         ";\n    ssl_session_cache shared:bench:4m;\n" + logged + routes +
         "  }\n}\n";
}

}  // namespace varnholt_bench

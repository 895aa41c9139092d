#include "LoopbackNginx.h"

#include <utility>
#include <vector>

#include "FileContent.h"
#include "NginxProcess.h"

namespace varnholt_bench {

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

LoopbackNginx::LoopbackNginx() : pki_(MakeBenchPki(scratch_.path())) {
  const std::string& prefix = scratch_.path();
  varnholt_test::WriteFileBytes(prefix + "/html/large", LargeBody());
  varnholt_test::RunningNginx nginx = varnholt_test::StartNginx(
      prefix, 2, [this](const std::vector<int>& ports) {
        httpPort_ = ports[0];
        httpsPort_ = ports[1];
        return configuration();
      });
  process_ = std::move(nginx.process);
}

LoopbackNginx::~LoopbackNginx() = default;

std::string LoopbackNginx::httpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
}

std::string LoopbackNginx::httpsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + path;
}

std::string LoopbackNginx::configuration() const {
  const std::string& prefix = scratch_.path();
  const std::string routes =
      "    location = /json { default_type application/json; return 200 '" +
      SmallJson() +
      "'; }\n"
      "    location = /large { default_type 'text/plain; charset=utf-8'; }\n";
  return "daemon off;\nmaster_process on;\nworker_processes 8;\n" +
         varnholt_test::NginxMainDirectives(prefix) +
         "events { worker_connections 4096; }\n" +
         "http {\n"
         "  access_log off;\n" +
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
         ";\n" + routes + "  }\n" +
         "  server {\n    listen 127.0.0.1:" + std::to_string(httpsPort_) +
         " ssl;\n    ssl_certificate " + pki_.serverCertificate +
         ";\n    ssl_certificate_key " + pki_.serverKey + ";\n" + routes +
         "  }\n}\n";
}

}  // namespace varnholt_bench

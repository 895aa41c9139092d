#include "LoopbackNginx.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "FileContent.h"
#include "LoopbackSocket.h"

namespace varnholt_bench {
namespace {

using varnholt_test::AcceptsConnections;
using varnholt_test::FreeLoopbackPort;

const char* const _nginxProgram = "/usr/sbin/nginx";
const int _startAttempts = 5;
const std::chrono::seconds _startTimeout(10);

// As root, nginx switches its workers to the configured user (nobody by
// default), who could not read the private prefix; the current user can.
std::string UserDirective() {
  if (geteuid() != 0) return "";
  const passwd* user = getpwuid(geteuid());
  const group* userGroup = getgrgid(getegid());
  if (user == nullptr || userGroup == nullptr) return "";
  return std::string("user ") + user->pw_name + " " + userGroup->gr_name +
         ";\n";
}

}  // namespace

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
  varnholt_test::WriteFileBytes(prefix + "/logs/.keep", "");
  for (const char* temporary : {"body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    varnholt_test::WriteFileBytes(prefix + "/temp/" + temporary + "/.keep", "");
  }
  for (int attempt = 1; attempt <= _startAttempts; ++attempt) {
    httpPort_ = FreeLoopbackPort();
    httpsPort_ = FreeLoopbackPort();
    if (httpsPort_ == httpPort_) continue;
    varnholt_test::WriteFileBytes(prefix + "/nginx.conf", configuration());
    if (startOnce()) return;
  }
  throw std::runtime_error(
      "nginx did not start:\n" +
      varnholt_test::ReadFileBytes(prefix + "/logs/nginx.out"));
}

LoopbackNginx::~LoopbackNginx() = default;

std::string LoopbackNginx::httpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
}

std::string LoopbackNginx::httpsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + path;
}

bool LoopbackNginx::startOnce() {
  const std::string& prefix = scratch_.path();
  const std::string pidPath = prefix + "/nginx.pid";
  std::remove(pidPath.c_str());
  process_ = std::make_unique<varnholt_test::ChildProcess>(
      std::vector<std::string>{_nginxProgram, "-p", prefix + "/", "-c",
                               prefix + "/nginx.conf", "-e",
                               prefix + "/logs/error.log"},
      prefix + "/logs/nginx.out");
  const auto deadline = std::chrono::steady_clock::now() + _startTimeout;
  // nginx writes its pid file only once it holds both listening sockets;
  // before that a port may answer for another process that took it.
  while (!(varnholt_test::ReadFileBytes(pidPath) ==
               std::to_string(process_->pid()) + "\n" &&
           AcceptsConnections(httpPort_) && AcceptsConnections(httpsPort_))) {
    // Exited: most likely a port was taken meanwhile.
    if (process_->hasExited()) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      process_->stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string LoopbackNginx::configuration() const {
  const std::string& prefix = scratch_.path();
  const std::string routes =
      "    location = /json { default_type application/json; return 200 '" +
      SmallJson() +
      "'; }\n"
      "    location = /large { default_type 'text/plain; charset=utf-8'; }\n";
  return "daemon off;\nmaster_process on;\nworker_processes 8;\n" +
         UserDirective() + "pid " + prefix + "/nginx.pid;\n" + "error_log " +
         prefix + "/logs/error.log warn;\n" +
         "events { worker_connections 4096; }\n" +
         "http {\n"
         "  access_log off;\n"
         "  client_body_temp_path " +
         prefix + "/temp/body;\n" + "  proxy_temp_path " + prefix +
         "/temp/proxy;\n" + "  fastcgi_temp_path " + prefix +
         "/temp/fastcgi;\n" + "  uwsgi_temp_path " + prefix + "/temp/uwsgi;\n" +
         "  scgi_temp_path " + prefix + "/temp/scgi;\n" +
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

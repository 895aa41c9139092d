#include "NginxServer.h"

#include <utility>

#include "FileContent.h"
#include "NginxProcess.h"

namespace varnholt_test {
namespace {

using namespace std::string_literals;

const int _longestHopChain = 51;

const std::vector<Listener> _listeners = {
    Listener::http,      Listener::https,       Listener::wrongHost,
    Listener::untrusted, Listener::tls12Only,   Listener::tls13Only,
    Listener::expired,   Listener::notYetValid, Listener::legacyTlsOnly};

bool SpeaksTls(Listener listener) { return listener != Listener::http; }

std::string Port(int port) { return std::to_string(port); }

// The routes that every listener serves (listed in NginxServer.h).
std::string CommonRoutes(int echoPort, int httpsPort) {
  std::string echo = "127.0.0.1:" + Port(echoPort);
  std::string routes = R"(
    location = /method { default_type application/json; return 200 '{"method":"$request_method"}'; }
    location = /status/201 { default_type application/json; return 201 '{"created":true}'; }
    location = /status/204 { return 204; }
    location = /status/404 { default_type application/json; return 404 '{"error":"not found"}'; }
    location = /status/500 { default_type text/plain; return 500 'internal failure'; }
    location /files/ { }
    location /gzip/ {
      gzip on; gzip_types *; gzip_min_length 0;
      rewrite ^/gzip/(.*)$ /files/$1 break;
    }
    location = /redirect/relative { absolute_redirect off; return 302 /method; }
    location = /redirect/loop { return 302 /redirect/loop; }
    location = /redirect/to-file { return 302 file:///etc/passwd; }
    location = /hops/0 { default_type application/json; return 200 '{"hops":"done"}'; }
    location /echo/ {
      proxy_pass http://echo; proxy_http_version 1.1;
      proxy_set_header Connection ""; proxy_request_buffering on;
    }
    location = /reset { return 444; }
)";
  for (int status : {301, 302, 303, 307, 308}) {
    routes += "    location = /redirect/" + std::to_string(status) +
              " { return " + std::to_string(status) + " /method; }\n";
  }
  routes += "    location = /redirect/to-ftp { return 302 ftp://" + echo +
            "/redirected; }\n";
  routes += "    location = /redirect/to-http { return 302 http://" + echo +
            "/downgraded; }\n";
  routes +=
      "    location = /redirect/to-https { return 302 https://127.0.0.1:" +
      Port(httpsPort) + "/method; }\n";
  routes +=
      "    location = /redirect/with-credentials { add_header Set-Cookie "
      "session=s3cret-set-cookie always; return 302 "
      "https://carol:hunter2@127.0.0.1:" +
      Port(httpsPort) + "/method; }\n";
  routes +=
      "    location = /redirect/to-other-host { return 302 http://localhost:" +
      Port(echoPort) + "/from-redirect; }\n";
  for (int hop = 1; hop <= _longestHopChain; ++hop) {
    routes += "    location = /hops/" + std::to_string(hop) +
              " { return 302 /hops/" + std::to_string(hop - 1) + "; }\n";
  }
  for (const TextRoute& text : NginxServer::TextRoutes()) {
    routes += "    location = " + text.route + " { default_type '" +
              text.contentType + "'; }\n";
  }
  return routes;
}

}  // namespace

std::string ListenerName(Listener listener) {
  switch (listener) {
    case Listener::http:
      return "http";
    case Listener::https:
      return "https";
    case Listener::wrongHost:
      return "wrongHost";
    case Listener::untrusted:
      return "untrusted";
    case Listener::tls12Only:
      return "tls12Only";
    case Listener::tls13Only:
      return "tls13Only";
    case Listener::expired:
      return "expired";
    case Listener::notYetValid:
      return "notYetValid";
    case Listener::legacyTlsOnly:
      return "legacyTlsOnly";
  }
  return "listener";
}

const std::string& NginxServer::LargeBody() {
  static const std::string body = [] {
    std::string text;
    for (int line = 0; text.size() < (std::size_t{5} << 20); ++line) {
      text += "line " + std::to_string(line) +
              ": ASCII, Latin-1 \xC3\xA9, euro \xE2\x82\xAC, clef "
              "\xF0\x9D\x84\x9E\n";
    }
    return text;
  }();
  return body;
}

const std::vector<TextRoute>& NginxServer::TextRoutes() {
  static const std::vector<TextRoute> routes = {
      {"/text/latin1", "text/plain; charset=iso-8859-1", "caf\xE9"s},
      {"/text/latin1-quoted", "text/plain; charset=\"ISO-8859-1\"", "caf\xE9"s},
      {"/text/latin1-with-bom", "text/plain; charset=iso-8859-1",
       "\xEF\xBB\xBF\xE9"s},
      {"/text/utf8", "text/plain; charset=utf-8", "\xC3\xA9\xE2\x82\xAC"s},
      {"/text/utf8-polish", "text/plain; charset=utf-8",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA"s},
      {"/text/utf8-invalid", "text/plain; charset=utf-8",
       "a\xFF"
       "b"s},
      {"/text/utf16le", "text/plain; charset=utf-16le", "\xE9\x00\xAC\x20"s},
      {"/text/no-charset", "application/json", "\xC3\xA9\xE2\x82\xAC"s},
      {"/text/bom-utf8", "text/plain", "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC"s},
      {"/text/bom-utf16le", "text/plain", "\xFF\xFE\xE9\x00\xAC\x20"s},
      {"/text/bom-utf16be", "text/plain", "\xFE\xFF\x00\xE9\x20\xAC"s},
      {"/text/bom-utf32le", "text/plain",
       "\xFF\xFE\x00\x00\xE9\x00\x00\x00\xAC\x20\x00\x00"s},
      {"/text/unknown-charset", "text/plain; charset=x-no-such-charset",
       "abc"s},
  };
  return routes;
}

NginxServer::NginxServer(const std::string& prefix, const TestPki& pki,
                         int echoPort)
    : prefix_(prefix) {
  WriteFileBytes(prefix_ + "/html/files/large.txt", LargeBody());
  for (const TextRoute& text : TextRoutes()) {
    WriteFileBytes(prefix_ + "/html" + text.route, text.bytes);
  }

  RunningNginx nginx = StartNginx(
      prefix_, _listeners.size(), [&](const std::vector<int>& ports) {
        ports_.clear();
        for (std::size_t i = 0; i < _listeners.size(); ++i) {
          ports_[_listeners[i]] = ports[i];
        }
        return configuration(pki, echoPort);
      });
  process_ = std::move(nginx.process);
}

NginxServer::~NginxServer() = default;

std::string NginxServer::url(Listener listener, const std::string& target,
                             const std::string& host) const {
  return (SpeaksTls(listener) ? "https://" : "http://") + host + ":" +
         Port(port(listener)) + target;
}

std::string NginxServer::configuration(const TestPki& pki, int echoPort) const {
  std::string config =
      "daemon off;\nmaster_process off;\n" + NginxMainDirectives(prefix_) +
      "events { worker_connections 1024; }\n"
      "http {\n"
      "  access_log " +
      prefix_ + "/logs/access.log;\n" + NginxTemporaryPaths(prefix_) +
      "  server_tokens off;\n"
      "  types { }\n"
      "  default_type application/octet-stream;\n"
      "  client_max_body_size 16m;\n"
      "  root " +
      prefix_ +
      "/html;\n"
      "  upstream echo { server 127.0.0.1:" +
      Port(echoPort) + "; keepalive 64; }\n";
  const std::map<Listener, std::string> certificates = {
      {Listener::https, "server"},
      {Listener::wrongHost, "wronghost"},
      {Listener::untrusted, "untrusted"},
      {Listener::tls12Only, "server"},
      {Listener::tls13Only, "server"},
      {Listener::expired, "expired"},
      {Listener::notYetValid, "notyetvalid"},
      {Listener::legacyTlsOnly, "server"}};
  const std::map<Listener, std::string> protocols = {
      {Listener::tls12Only, "TLSv1.2"},
      {Listener::tls13Only, "TLSv1.3"},
      {Listener::legacyTlsOnly,
       "TLSv1 TLSv1.1;\n    ssl_ciphers DEFAULT@SECLEVEL=0"}};
  std::string routes = CommonRoutes(echoPort, port(Listener::https));
  for (Listener listener : _listeners) {
    config += "  server {\n    listen 127.0.0.1:" + Port(port(listener));
    if (SpeaksTls(listener)) {
      const std::string& name = certificates.at(listener);
      config += " ssl;\n    ssl_certificate " + pki.file(name + ".crt") +
                ";\n    ssl_certificate_key " + pki.file(name + ".key") + ";\n";
      auto only = protocols.find(listener);
      if (only != protocols.end()) {
        config += "    ssl_protocols " + only->second + ";\n";
      }
    } else {
      config += ";\n";
    }
    config += routes + "  }\n";
  }
  return config + "}\n";
}

}  // namespace varnholt_test

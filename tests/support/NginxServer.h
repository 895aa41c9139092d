// Debian's nginx, run by the harness with a configuration of its own in a
// prefix of its own (single process, in the foreground), listening on
// 127.0.0.1 on free ports:
//
//   http         plain HTTP
//   https        TLS with server.crt (test CA; 127.0.0.1 and localhost)
//   wrongHost    TLS with wronghost.crt (test CA; wrong-host.invalid only)
//   untrusted    TLS with untrusted.crt (untrusted CA; 127.0.0.1, localhost)
//   tls12Only    like https, TLS 1.2 only
//   tls13Only    like https, TLS 1.3 only
//   expired      TLS with expired.crt (test CA; its validity has ended)
//   notYetValid  TLS with notyetvalid.crt (test CA; valid from next year)
//   legacyTlsOnly
//                like https, TLS 1.0 and 1.1 only (security level 0, so
//                that OpenSSL really offers them)
//
// Every listener serves the same routes, for every method unless noted:
//
//   /method              200 application/json {"method":"<request method>"}
//   /status/201          201 application/json {"created":true}
//   /status/204          204, no body
//   /status/404          404 application/json {"error":"not found"}
//   /status/500          500 text/plain internal failure
//   /files/large.txt     LargeBody(), no charset (GET only: a static file)
//   /gzip/large.txt      the same, gzip-compressed (chunked) where the
//                        request accepts gzip
//   /text/...            static files with charsets and byte-order marks,
//                        see TextRoutes() (GET only)
//   /redirect/301 ... /redirect/308
//                        that status, Location: the same listener's /method
//   /redirect/relative   302 with the relative Location "/method"
//   /redirect/loop       302 to itself
//   /redirect/to-file    302 to file:///etc/passwd
//   /redirect/to-ftp     302 to ftp:// at the echo server's port
//   /redirect/to-http    302 to http://127.0.0.1:<echo>/downgraded
//   /redirect/to-https   302 to the https listener's /method
//   /redirect/to-other-host
//                        302 to http://localhost:<echo>/from-redirect
//   /redirect/with-credentials
//                        302 to https://carol:hunter2@ the https listener's
//                        /method, with Set-Cookie: session=s3cret-set-cookie
//   /hops/0              200 application/json {"hops":"done"}
//   /hops/N (1..51)      302 to /hops/N-1, so /hops/N takes N redirects
//   /echo/...            proxied to the echo server over kept-alive
//                        connections (HTTP/1.1, request target and body as
//                        they came)
//   /reset               the connection closed at once without an answer
//                        (nginx's 444); unread request bytes make it a reset

#ifndef VARNHOLT_TESTS_SUPPORT_NGINXSERVER_H_
#define VARNHOLT_TESTS_SUPPORT_NGINXSERVER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestPki.h"

namespace varnholt_test {

enum class Listener {
  http,
  https,
  wrongHost,
  untrusted,
  tls12Only,
  tls13Only,
  expired,
  notYetValid,
  legacyTlsOnly
};

// The listener's name as the enumeration spells it, for test names.
std::string ListenerName(Listener listener);

// A static file under /text/: its route, the Content-Type nginx sends for
// it, and its bytes.
struct TextRoute {
  std::string route;
  std::string contentType;
  std::string bytes;
};

class NginxServer {
 public:
  // Writes the configuration and the files under `prefix` (an empty
  // directory), starts nginx and waits until every listener accepts
  // connections. `echoPort` is where the redirects to the echo server
  // point. Throws std::runtime_error, quoting nginx's log, on failure.
  NginxServer(const std::string& prefix, const TestPki& pki, int echoPort);
  // Stops nginx (SIGTERM, then waits for it).
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int port(Listener listener) const { return ports_.at(listener); }

  // "http://" or "https://" (as the listener speaks), `host`, ":PORT" and
  // `target`.
  std::string url(Listener listener, const std::string& target,
                  const std::string& host = "127.0.0.1") const;

  // The body of /files/large.txt: about 5 MiB of UTF-8 text mixing one-,
  // two-, three- and four-byte characters.
  static const std::string& LargeBody();

  // The static files served under /text/.
  static const std::vector<TextRoute>& TextRoutes();

 private:
  std::string configuration(const TestPki& pki, int echoPort) const;

  std::string prefix_;
  std::map<Listener, int> ports_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_NGINXSERVER_H_

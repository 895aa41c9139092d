#ifndef VARNHOLT_BENCH_SUPPORT_LOOPBACKNGINX_H_
#define VARNHOLT_BENCH_SUPPORT_LOOPBACKNGINX_H_

#include <memory>
#include <string>

#include "BenchPki.h"
#include "ChildProcess.h"
#include "ScratchDirectory.h"

namespace varnholt_bench {

// Debian's nginx with a configuration and prefix of its own (a scratch
// directory), in the foreground with kWorkers worker processes, each with
// listening sockets of its own (`reuseport`: the kernel spreads new
// connections over the workers, so that no one worker serves all the
// connections of a run), listening on four free ports:
//
//   http, https          on 127.0.0.1 only, plain and TLS (the certificate
//                        for 127.0.0.1 of a fresh BenchPki); no access log
//   logged http, https   on each of 127.0.0.1 .. 127.0.0.<kHosts>, plain
//                        and TLS (the BenchPki's certificate for all those
//                        addresses, and a session cache), with an access
//                        log of each request's connection (see
//                        ConnectionLog.h)
//
// All of them speak HTTP/1.1 only, keep connections alive for millions of
// requests, and serve
//
//   /json    200 application/json, SmallJson(), for GET and POST
//   /large   200 text/plain; charset=utf-8, LargeBody() (a static file)
//   /text/NAME
//            200 text/plain; charset=utf-8, the file textFile(NAME)
class LoopbackNginx {
 public:
  // The logged listeners listen on 127.0.0.1 .. 127.0.0.<kHosts>.
  static constexpr int kHosts = 64;
  // Enough that nginx is never what limits 8 client threads: with 4, one
  // worker saturated and 8-thread figures were skewed by up to 2x.
  static constexpr int kWorkers = 16;

  // Starts nginx and waits until both ports accept connections. Throws
  // std::runtime_error, quoting nginx's log, when it cannot.
  LoopbackNginx();
  ~LoopbackNginx();
  LoopbackNginx(const LoopbackNginx&) = delete;
  LoopbackNginx& operator=(const LoopbackNginx&) = delete;

  std::string httpUrl(const std::string& path) const;
  std::string httpsUrl(const std::string& path) const;
  // A URL of a logged listener, at 127.0.0.<host> (1 .. kHosts).
  std::string loggedUrl(bool https, int host, const std::string& path) const;

  // The logged listeners' access log.
  std::string connectionLog() const;

  // Where to write a file that is served as /text/NAME.
  std::string textFile(const std::string& name) const;

  // The file that clients must trust (see BenchPki).
  const std::string& trustBundle() const { return pki_.trustBundle; }

  // The body of /json: a JSON object of about 100 bytes.
  static const std::string& SmallJson();

  // The body of /large: 1 MiB of UTF-8 text, mostly ASCII with two-,
  // three- and four-byte characters.
  static const std::string& LargeBody();

 private:
  std::string configuration() const;

  varnholt_test::ScratchDirectory scratch_{"bench-nginx"};
  BenchPki pki_;
  int httpPort_ = 0;
  int httpsPort_ = 0;
  int loggedHttpPort_ = 0;
  int loggedHttpsPort_ = 0;
  std::unique_ptr<varnholt_test::ChildProcess> process_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_LOOPBACKNGINX_H_

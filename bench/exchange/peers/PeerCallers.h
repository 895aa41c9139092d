#ifndef VARNHOLT_BENCH_EXCHANGE_PEERS_PEERCALLERS_H_
#define VARNHOLT_BENCH_EXCHANGE_PEERS_PEERCALLERS_H_

#include <memory>

#include "Contenders.h"
#include "ExchangeCase.h"

namespace varnholt_bench {

// The C++ HTTP clients that a user would pick instead of the library, each
// used as its documentation shows for a long-lived client: one client (and
// so one kept-alive connection) per thread and origin, made on the thread's
// first call to that origin and kept for the thread's life, verifying the
// server's certificate against the case's bundle and its name. They send a
// bare request, as raw libcurl's reused handle does: with POST only the
// library's Content-Type. Each call throws std::runtime_error when it
// fails or its answer is not the expected one.

// cpp-httplib: an httplib::Client per thread, keep-alive and TCP_NODELAY
// on. Over HTTPS each client loads the bundle file into a TLS context of
// its own (cpp-httplib's way: a CA file per client).
std::unique_ptr<Caller> MakeHttplibCaller(const ExchangeCase& exchange);

// Poco: an HTTPClientSession or HTTPSClientSession per thread, kept alive;
// over HTTPS every session uses one process-wide Context (the bundle is
// parsed once), with Poco's host name check and a handler that rejects a
// certificate that fails verification.
std::unique_ptr<Caller> MakePocoCaller(const ExchangeCase& exchange);

// Boost.Beast: a synchronous TCP stream (with TCP_NODELAY) or an Asio SSL
// stream over one per thread, reconnected only when the server closes;
// over HTTPS one process-wide ssl::context (the bundle is parsed once) and
// Asio's host name verification.
std::unique_ptr<Caller> MakeBeastCaller(const ExchangeCase& exchange);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_PEERS_PEERCALLERS_H_

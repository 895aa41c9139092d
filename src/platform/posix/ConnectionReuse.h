#ifndef VARNHOLT_PLATFORM_POSIX_CONNECTIONREUSE_H_
#define VARNHOLT_PLATFORM_POSIX_CONNECTIONREUSE_H_

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/HttpUrl.h"

namespace varnholt::platform {

// Which kept-alive connection a request may go out on, by how long the
// connection has lain idle. A server closes a connection once it has been
// idle for its keep-alive timeout; a request sent just then, or to a
// server that notices the timeout only when the next request arrives
// (lighttpd), goes unanswered. libcurl sends a GET or DELETE again on a new
// connection, but never a POST (the server may have acted on it), whose
// call then fails although the server never saw it. Servers at their
// defaults close idle connections after 5 s (apache2 2.4 at 5.0 s, lighttpd
// 1.4 between 5 and 6 s, node 20's http at 6 s) or 75 s (nginx), so:
//   - a request that is not idempotent goes on a connection idle for less
//     than kMaxIdleBeforeUnsafe, and otherwise on a new one (which TLS
//     session resumption keeps cheap);
//   - a connection whose server advertised "Keep-Alive: timeout=N" is not
//     used for any request once it has been idle for N - 1 s.
// libcurl measures each connection's idle time (CURLOPT_MAXAGE_CONN, in
// whole seconds). Other requests keep the pool's idle age.
class ConnectionReuse {
 public:
  static constexpr std::chrono::seconds kMaxIdleBeforeUnsafe{2};

  // The longest idle time, in whole seconds, at which a connection may
  // still carry a request to `url` that is `idempotent` or not (for
  // CURLOPT_MAXAGE_CONN, which reuses a connection whose idle time, rounded
  // down to whole seconds, is at most that); negative where only a new
  // connection may. At most the pool's idle age.
  static long long maxIdleSeconds(const HttpUrl& url, bool idempotent);

  // Notes the timeout that the final response from `url`'s origin
  // advertised (from its Keep-Alive field), or that it advertised none.
  static void noteAdvertised(const HttpUrl& url,
                             std::optional<std::chrono::seconds> timeout);

  // Forgets every advertised timeout, when the library is unloaded; later
  // responses note theirs again.
  static void Release() noexcept;

  // kMaxIdleBeforeUnsafe unless changed. Not part of the library's
  // interface: it lets tests see the bound pass in about a second.
  static void setMaxIdleBeforeUnsafeForTesting(
      std::chrono::seconds bound) noexcept;
};

// The timeout that a Keep-Alive field's value advertises ("timeout=5,
// max=100"), if it names one that makes sense.
std::optional<std::chrono::seconds> AdvertisedTimeout(
    std::string_view value) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CONNECTIONREUSE_H_

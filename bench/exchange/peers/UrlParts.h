#ifndef VARNHOLT_BENCH_EXCHANGE_PEERS_URLPARTS_H_
#define VARNHOLT_BENCH_EXCHANGE_PEERS_URLPARTS_H_

#include <string>

namespace varnholt_bench {

// The parts of one of the benchmark's own URLs,
// "http[s]://HOST:PORT/PATH", as the peer clients take them.
struct UrlParts {
  bool https = false;
  std::string host;
  int port = 0;
  std::string target;  // the path, from its "/"

  // "http[s]://HOST:PORT", what tells one client's connections from another's.
  std::string origin() const;
};

// Throws std::invalid_argument for a URL not of that form.
UrlParts SplitUrl(const std::string& url);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_EXCHANGE_PEERS_URLPARTS_H_

#ifndef VARNHOLT_BENCH_SUPPORT_CONNECTIONLOG_H_
#define VARNHOLT_BENCH_SUPPORT_CONNECTIONLOG_H_

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace varnholt_bench {

// The connections that nginx's access log shows for a stretch of calls.
struct ConnectionCount {
  std::uint64_t requests = 0;
  std::set<std::uint64_t> used;      // connections that served them
  std::set<std::uint64_t> accepted;  // of those, new: in no earlier reading
  std::set<std::uint64_t> resumed;   // of the new, by a resumed TLS session

  void add(const ConnectionCount& other);
};

// nginx's access log in the format "$connection $ssl_session_reused": a
// line per request with its connection's serial number (one counter for
// all the workers of one nginx) and "r" where that connection's TLS
// handshake resumed a session ("." for a full one, "-" for plain HTTP).
class ConnectionLog {
 public:
  explicit ConnectionLog(std::string path) : path_(std::move(path)) {}

  // The requests logged since the previous reading. nginx logs a request
  // just after it has sent the answer, so this waits (up to a second)
  // until at least `requests` requests are there. Throws
  // std::runtime_error on a line it cannot read.
  ConnectionCount read(std::uint64_t requests);

 private:
  std::string path_;
  std::uint64_t offset_ = 0;  // the end of the last whole line read
  std::set<std::uint64_t> seen_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_CONNECTIONLOG_H_

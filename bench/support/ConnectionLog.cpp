/*
 * Follows a growing access log and sorts its new lines into sets of connection numbers. Each
 * reading resumes at the byte where the previous one stopped, and a number counts as accepted only
 * the first time the object meets it. One object must therefore make all the readings of a log.
 */
#include "ConnectionLog.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace varnholt_bench {
namespace {

const std::chrono::seconds _logWait(1);

// Reads the whole lines from offset on, moving offset past them.
std::string WholeLinesFrom(const std::string& path, std::uint64_t& offset) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  file.seekg(static_cast<std::streamoff>(offset));
  std::string text((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind('\n');
  // A line still without its newline may be half written, so offset stays put and the next call
  // gets it whole.
  if (end == std::string::npos) return "";
  text.resize(end + 1);
  offset += text.size();
  return text;
}

}  // namespace

void ConnectionCount::add(const ConnectionCount& other) {
  requests += other.requests;
  used.insert(other.used.begin(), other.used.end());
  accepted.insert(other.accepted.begin(), other.accepted.end());
  resumed.insert(other.resumed.begin(), other.resumed.end());
}

ConnectionCount ConnectionLog::read(std::uint64_t requests) {
  ConnectionCount count;
  const auto deadline = std::chrono::steady_clock::now() + _logWait;
  for (;;) {
    const std::string lines = WholeLinesFrom(path_, offset_);
    for (std::size_t start = 0; start < lines.size();) {
      const std::size_t end = lines.find('\n', start);
      const char* line = lines.c_str() + start;
      char* rest = nullptr;
      const std::uint64_t connection = std::strtoull(line, &rest, 10);
      if (rest == line || *rest != ' ') {
        throw std::runtime_error(
            path_ + ": unexpected line: " + lines.substr(start, end - start));
      }
      ++count.requests;
      count.used.insert(connection);
      if (seen_.insert(connection).second) {
        count.accepted.insert(connection);
        // rest points at the space, so for "17 r" rest[1] is 'r' and connection 17 is resumed.
        if (rest[1] == 'r') count.resumed.insert(connection);
      }
      start = end + 1;
    }
    // Past the deadline the count comes back short rather than as an error.
    if (count.requests >= requests ||
        std::chrono::steady_clock::now() > deadline) {
      return count;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace varnholt_bench

/*
 * Answers one request per connection: it buffers input up to the end of the head, takes the body's
 * length from there, then compares the body with the repeated pattern. One running count serves as
 * the position in the pattern and as the number sent back.
 */
#include "UploadSink.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "WireRequest.h"

namespace varnholt_bench {
namespace {

std::string Reply(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         (status == 200 ? " OK" : " Bad Request") +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The Content-Length of a request head, or -1.
long long ContentLength(const std::string& head) {
  const varnholt_test::WireRequest request =
      varnholt_test::ParseWireRequest(head);
  const std::optional<std::string> length = request.header("Content-Length");
  return length ? std::atoll(length->c_str()) : -1;
}

}  // namespace

UploadSink::UploadSink(std::string pattern) : pattern_(std::move(pattern)) {
  start();
}

// Stops here because pattern_ is already destroyed when the base destructor runs.
UploadSink::~UploadSink() { stop(); }

void UploadSink::serveConnection(int connection) {
  std::string pending;
  std::size_t headEnd = std::string::npos;
  while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
    if (!varnholt_test::ReceiveMore(connection, pending)) {
      release(connection);
      return;
    }
  }
  const long long length = ContentLength(pending.substr(0, headEnd + 4));
  // What arrived beyond the head is the body's start; from then on every
  // piece is checked and dropped.
  std::string piece = pending.substr(headEnd + 4);
  long long received = 0;
  // Without a Content-Length the loop is skipped and the reply is 400 with a count of 0.
  bool same = length >= 0;
  while (same && received < length) {
    // With pattern "abc" and length 5 the body must be "abcab": byte 3 is compared with pattern_[3
    // % 3], 'a'.
    for (const char byte : piece) {
      same = same &&
             byte ==
                 pattern_[static_cast<std::size_t>(received) % pattern_.size()];
      ++received;
    }
    piece.clear();
    if (received < length && !varnholt_test::ReceiveMore(connection, piece)) {
      break;
    }
  }
  // Extra bytes in the last piece push received past length, and an early end leaves it short;
  // both give 400.
  same = same && received == length;
  varnholt_test::SendAll(connection,
                         Reply(same ? 200 : 400, std::to_string(received)));
  release(connection);
}

}  // namespace varnholt_bench

/*
 * Splits raw HTTP/1.1 requests into their parts and tells when enough bytes have arrived for one.
 * CompleteRequestLength() and ParseWireRequest() take the same path: find the blank line, read the
 * header lines, derive the body's framing from them, then measure or extract the body. Chunked
 * framing takes precedence over Content-Length in both, so the two must change together.
 */
#include "WireRequest.h"

#include <cstdlib>
#include <stdexcept>

namespace varnholt_test {
namespace {

const std::string _lineEnd = "\r\n";
const std::string _headEnd = "\r\n\r\n";

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Text of nothing but spaces and tabs gives an empty string; without that check the substr below
// would start at npos and throw.
std::string TrimWhiteSpace(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return "";
  }
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads header lines from offset `start`, which must be the first byte after the request line, up
// to the empty line. Only the first colon splits a line, so "Host: localhost:80" gives the value
// "localhost:80". A line without a colon throws, and CompleteRequestLength() lets that through to
// its caller.
std::vector<std::pair<std::string, std::string>> HeaderLines(
    const std::string& head, std::size_t start) {
  std::vector<std::pair<std::string, std::string>> headers;
  while (start < head.size()) {
    std::size_t end = head.find(_lineEnd, start);
    if (end == std::string::npos || end == start) {
      break;
    }
    std::string line = head.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      throw std::runtime_error("header line without colon: " + line);
    }
    headers.emplace_back(line.substr(0, colon),
                         TrimWhiteSpace(line.substr(colon + 1)));
    start = end + _lineEnd.size();
  }
  return headers;
}

// The defaults describe a request without a body: neither chunked nor any length announced.
struct Framing {
  bool chunked = false;
  std::size_t contentLength = 0;
};

// Derives the framing in one pass over the headers; where a field is repeated, its last line
// decides.
Framing FramingOf(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  Framing framing;
  for (const auto& header : headers) {
    if (SameHeaderName(header.first, "Transfer-Encoding")) {
      std::string value;
      for (char c : header.second) value += LowerAscii(c);
      // A substring search, so that a list such as "gzip, chunked" counts too.
      framing.chunked = value.find("chunked") != std::string::npos;
    } else if (SameHeaderName(header.first, "Content-Length")) {
      framing.contentLength = std::strtoull(header.second.c_str(), nullptr, 10);
    }
  }
  return framing;
}

// Walks the chunks that start at `start`; returns the offset after the last
// chunk's trailer, or 0 when `bytes` ends before that. Collects the payload
// into `payload` when it is given.
std::size_t ChunkedEnd(const std::string& bytes, std::size_t start,
                       std::string* payload) {
  std::size_t position = start;
  for (;;) {
    // With "5\r\nhello\r\n0\r\n\r\n" from offset 0, the first size line ends at 1 and the data
    // starts at 3. The next chunk starts at 10, its size 0 leads to the trailer at 13, and the
    // empty line there gives 15.
    std::size_t sizeEnd = bytes.find(_lineEnd, position);
    if (sizeEnd == std::string::npos) {
      return 0;
    }
    std::size_t size = std::strtoull(
        bytes.substr(position, sizeEnd - position).c_str(), nullptr, 16);
    position = sizeEnd + _lineEnd.size();
    if (size == 0) {
      // Trailer lines, then an empty line.
      for (;;) {
        std::size_t lineEnd = bytes.find(_lineEnd, position);
        if (lineEnd == std::string::npos) {
          return 0;
        }
        bool empty = lineEnd == position;
        position = lineEnd + _lineEnd.size();
        if (empty) {
          return position;
        }
      }
    }
    // The line end after the data must have arrived as well: a chunk of 5 bytes at position 3
    // needs 10 bytes in all.
    if (bytes.size() < position + size + _lineEnd.size()) {
      return 0;
    }
    if (payload != nullptr) {
      payload->append(bytes, position, size);
    }
    position += size + _lineEnd.size();
  }
}

}  // namespace

// Folds only A to Z, so the result does not depend on the process's locale.
bool SameHeaderName(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (LowerAscii(left[i]) != LowerAscii(right[i])) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> WireRequest::values(const std::string& name) const {
  std::vector<std::string> found;
  for (const auto& header : headers) {
    if (SameHeaderName(header.first, name)) {
      found.push_back(header.second);
    }
  }
  return found;
}

bool WireRequest::has(const std::string& name) const {
  return !values(name).empty();
}

std::optional<std::string> WireRequest::header(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameHeaderName(header.first, name)) return header.second;
  }
  return std::nullopt;
}

std::size_t CompleteRequestLength(const std::string& bytes) {
  std::size_t headEnd = bytes.find(_headEnd);
  if (headEnd == std::string::npos) {
    return 0;
  }
  // For "GET / HTTP/1.1\r\n\r\n" the blank line is found at 14 and the body starts at 18; with no
  // headers the result is 18.
  std::size_t bodyStart = headEnd + _headEnd.size();
  std::size_t firstLineEnd = bytes.find(_lineEnd);
  // The head is passed with its blank line, which is where HeaderLines() stops, so body bytes are
  // never read as headers.
  Framing framing =
      FramingOf(HeaderLines(bytes.substr(0, bodyStart), firstLineEnd + 2));
  if (framing.chunked) {
    return ChunkedEnd(bytes, bodyStart, nullptr);
  }
  if (bytes.size() < bodyStart + framing.contentLength) {
    return 0;
  }
  return bodyStart + framing.contentLength;
}

WireRequest ParseWireRequest(const std::string& raw) {
  std::size_t headEnd = raw.find(_headEnd);
  if (headEnd == std::string::npos) {
    throw std::runtime_error("no end of the header block in the request");
  }
  std::size_t bodyStart = headEnd + _headEnd.size();
  std::size_t firstLineEnd = raw.find(_lineEnd);
  std::string requestLine = raw.substr(0, firstLineEnd);
  std::size_t firstSpace = requestLine.find(' ');
  std::size_t lastSpace = requestLine.rfind(' ');
  // Two different spaces are needed to set off the target: "GET / HTTP/1.1" has them at 3 and 5,
  // which leaves "/", while "GET /" is refused.
  if (firstSpace == std::string::npos || firstSpace == lastSpace) {
    throw std::runtime_error("malformed request line: " + requestLine);
  }

  WireRequest request;
  request.method = requestLine.substr(0, firstSpace);
  request.target =
      requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  request.version = requestLine.substr(lastSpace + 1);
  request.headers =
      HeaderLines(raw.substr(0, bodyStart), firstLineEnd + _lineEnd.size());
  Framing framing = FramingOf(request.headers);
  request.chunked = framing.chunked;
  if (framing.chunked) {
    ChunkedEnd(raw, bodyStart, &request.body);
  } else {
    request.body = raw.substr(bodyStart, framing.contentLength);
  }
  return request;
}

WireRequest ParseEcho(const std::string& echoed) {
  try {
    return ParseWireRequest(echoed);
  } catch (const std::runtime_error&) {
    return {};
  }
}

}  // namespace varnholt_test

#include "WindowsTestSupport.h"

#include <Varnholt.h>

#include <exception>

namespace varnholt::windows_tests {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

void PrintTo(const Outcome& outcome, std::ostream* os) {
  if (outcome.failed) {
    *os << "failure \"" << outcome.failure << "\"";
  } else {
    *os << "status " << outcome.status << ", body \"" << outcome.body << "\"";
  }
}

Outcome Call(const std::string& method, const std::string& url,
             const std::map<std::string, std::string>& headers,
             const std::optional<std::string>& body) {
  Outcome outcome;
  try {
    const std::pair<int, std::string> result =
        body ? Varnholt::doHttpRequestResponse(method, url, headers, *body)
             : Varnholt::doHttpRequestResponse(method, url, headers);
    outcome.status = result.first;
    outcome.body = result.second;
  } catch (const std::exception& failure) {
    outcome.failed = true;
    outcome.failure = failure.what();
  }
  return outcome;
}

std::optional<std::string> EchoedRequest::header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (EqualsIgnoringCase(headerName, name)) return value;
  }
  return std::nullopt;
}

EchoedRequest ParseEcho(std::string_view echoed) {
  EchoedRequest request;
  const std::size_t headEnd = echoed.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return request;
  request.body = std::string(echoed.substr(headEnd + 4));
  const std::string_view head = echoed.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t space = requestLine.find(' ');
  request.method = std::string(requestLine.substr(0, space));
  const std::size_t targetEnd = requestLine.find(' ', space + 1);
  request.target =
      std::string(requestLine.substr(space + 1, targetEnd - space - 1));
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(
        start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                 : lineEnd - start);
    const std::size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(value));
  }
  return request;
}

std::string HexEncoded(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

std::string HexDecoded(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(
        static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
  }
  return out;
}

std::string QueryEncoded(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace varnholt::windows_tests

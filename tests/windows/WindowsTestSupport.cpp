/*
 * Makes calls through the library's public interface and turns their results into values that
 * tests can compare. Call catches what the library throws and records it in an Outcome, which
 * PrintTo renders in GoogleTest's messages. QueryEncoded prepares text for a URL's query, and
 * ParseEcho takes apart the request that the server sent back.
 */
#include "WindowsTestSupport.h"

#include <Varnholt.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "WireRequest.h"

namespace varnholt::windows_tests {

// GoogleTest finds this by argument-dependent lookup, so it must stay in Outcome's namespace.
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
    // An empty optional picks the overload without a body; an empty string is still passed on as a
    // body.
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
    // The first match wins, so a repeated header yields its earliest value.
    if (varnholt_test::SameHeaderName(headerName, std::string(name))) {
      return value;
    }
  }
  return std::nullopt;
}

EchoedRequest ParseEcho(std::string_view echoed) {
  try {
    varnholt_test::WireRequest request =
        varnholt_test::ParseWireRequest(std::string(echoed));
    return {std::move(request.method), std::move(request.target),
            std::move(request.headers), std::move(request.body)};
  } catch (const std::runtime_error&) {
    return {};  // not an echo: the expectations on its parts fail
  }
}

std::string QueryEncoded(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative char would give a negative index below: byte 0xE9 must become
    // "%E9".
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

// ParseHttpUrl (platform/HttpUrl.h) over the portable URL syntax: WinHTTP
// is handed the parts that it would otherwise split itself.

#include "platform/HttpUrl.h"

#include <cstddef>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/HostName.h"
#include "platform/PlatformException.h"
#include "platform/UrlSyntax.h"

namespace varnholt::platform {
namespace {

constexpr unsigned short kHttpPort = 80;
constexpr unsigned short kHttpsPort = 443;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Splits "host[:port]" (host possibly a bracketed IPv6 address) into url.
void ParseHostAndPort(std::string_view hostAndPort, HttpUrl& url) {
  std::size_t hostEnd = hostAndPort.size();
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) {
      throw PlatformError(
          "The URL is not valid: an IPv6 address lacks its ']'");
    }
    // Counting the ']' in keeps the brackets in the slice that becomes the host: "[::1]:8080"
    // gives hostEnd 5, so the host is cut from "[::1]" and the digits are "8080".
    hostEnd = close + 1;
    if (hostEnd < hostAndPort.size() && hostAndPort[hostEnd] != ':') {
      throw PlatformError(
          "The URL is not valid: text follows the IPv6 address");
    }
  } else {
    const std::size_t colon = hostAndPort.rfind(':');
    if (colon != std::string_view::npos) hostEnd = colon;
  }
  url.host =
      AsciiLowered(AsciiHostName(std::string(hostAndPort.substr(0, hostEnd))));
  if (url.host.empty()) throw PlatformError("The URL names no host");
  // Set before the early returns below, so that a missing or empty port leaves the default in
  // place. The caller must have filled url.scheme by now.
  url.port = url.scheme == "https" ? kHttpsPort : kHttpPort;
  if (hostEnd >= hostAndPort.size()) return;
  const std::string_view digits = hostAndPort.substr(hostEnd + 1);
  if (digits.empty()) return;  // "host:" means the default port
  unsigned long port = 0;
  for (const char c : digits) {
    // Testing port before the multiplication caps it at 65535 * 10 + 9 = 655359, so a long run of
    // digits cannot overflow unsigned long.
    if (!IsDigit(c) || port > 65535) {
      throw PlatformError(
          "The URL is not valid: its port is not a number "
          "from 1 to 65535");
    }
    port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  // The loop tests the value only before it adds a digit, so a last digit that passes the limit,
  // as in "65536", is caught here, as is "0".
  if (port == 0 || port > 65535) {
    throw PlatformError(
        "The URL is not valid: its port is not a number from "
        "1 to 65535");
  }
  url.port = static_cast<unsigned short>(port);
}

}  // namespace

HttpUrl ParseHttpUrl(const UnicodeString& url) {
  RequestUrlParts parts = SplitRequestUrl(url.utf8());
  HttpUrl parsed;
  parsed.scheme = std::move(parts.scheme);
  parsed.authority = std::move(parts.authority);
  parsed.userInfo = std::string(UserInfo(parsed.authority));
  ParseHostAndPort(parsed.userInfo.empty()
                       ? std::string_view(parsed.authority)
                       : std::string_view(parsed.authority)
                             .substr(parsed.userInfo.size() + 1),
                   parsed);
  parsed.target = RequestTarget(parts.tail);
  // The authority goes in with its user info and port; the lowercasing applies to parsed.host
  // alone.
  parsed.text = parsed.scheme + "://" + parsed.authority + parsed.target;
  return parsed;
}

}  // namespace varnholt::platform

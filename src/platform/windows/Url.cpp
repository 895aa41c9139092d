#include "platform/windows/Url.h"

#include <cstddef>
#include <vector>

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
  url.port = url.scheme == "https" ? kHttpsPort : kHttpPort;
  if (hostEnd >= hostAndPort.size()) return;
  const std::string_view digits = hostAndPort.substr(hostEnd + 1);
  if (digits.empty()) return;  // "host:" means the default port
  unsigned long port = 0;
  for (const char c : digits) {
    if (!IsDigit(c) || port > 65535) {
      throw PlatformError(
          "The URL is not valid: its port is not a number "
          "from 1 to 65535");
    }
    port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  if (port == 0 || port > 65535) {
    throw PlatformError(
        "The URL is not valid: its port is not a number from "
        "1 to 65535");
  }
  url.port = static_cast<unsigned short>(port);
}

// RFC 3986, section 5.2.4: removes "." and ".." segments from a path.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = path.empty() || path.front() != '/' ? 0 : 1;
  const bool absolute = start == 1;
  bool endsInDirectory = false;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    endsInDirectory = segment == "." || segment == "..";
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  if (endsInDirectory && !kept.empty()) out.push_back('/');
  return out;
}

// Applies RemoveDotSegments to the path of "path[?query][#fragment]".
std::string WithoutDotSegments(std::string_view reference) {
  const std::size_t pathEnd = reference.find_first_of("?#");
  std::string out = RemoveDotSegments(reference.substr(0, pathEnd));
  if (pathEnd != std::string_view::npos) out.append(reference.substr(pathEnd));
  return out;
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
  parsed.text = parsed.scheme + "://" + parsed.authority + parsed.target;
  return parsed;
}

UnicodeString ResolveReference(const HttpUrl& base,
                               std::string_view reference) {
  std::string resolved;
  if (!UrlScheme(reference).empty()) {
    resolved = std::string(reference);
  } else if (reference.substr(0, 2) == "//") {
    resolved = base.scheme + ":" + std::string(reference);
  } else {
    resolved = base.scheme + "://" + base.authority;
    const std::string_view basePath =
        std::string_view(base.target).substr(0, base.target.find('?'));
    if (reference.empty()) {
      resolved += base.target;
    } else if (reference.front() == '/') {
      resolved += WithoutDotSegments(reference);
    } else if (reference.front() == '?') {
      resolved += std::string(basePath) + std::string(reference);
    } else if (reference.front() == '#') {
      resolved += base.target + std::string(reference);
    } else {
      const std::string merged =
          std::string(basePath.substr(0, basePath.rfind('/') + 1)) +
          std::string(reference);
      resolved += WithoutDotSegments(merged);
    }
  }
  return UnicodeString::fromValidUtf8(std::move(resolved));
}

}  // namespace varnholt::platform

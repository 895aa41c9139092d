#include "platform/UrlSyntax.h"

#include <cstddef>

#include "platform/AsciiText.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

constexpr std::size_t kLongestSchemeInMessage = 16;

bool IsAsciiLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeCharacter(char c) noexcept {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

void CheckCharacters(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) throw PlatformError("The URL holds a NUL character");
    if (byte < 0x20 || byte == 0x7F) {
      throw PlatformError("The URL holds a control character");
    }
  }
}

// The delimiters that a URI may not hold literally.
constexpr std::string_view kUnsafeDelimiters = "\"<>\\^`{|}";

bool NeedsPercentEncoding(unsigned char c) noexcept {
  return c >= 0x80 || c == ' ' ||
         kUnsafeDelimiters.find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendPercentEncoded(std::string_view text, std::string& out) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsPercentEncoding(byte)) {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

std::string RequestTarget(std::string_view tail) {
  std::string target(tail.substr(0, tail.find('#')));
  if (target.empty() || target.front() != '/') target.insert(0, "/");
  return target;
}

std::string_view UserInfo(std::string_view authority) noexcept {
  const std::size_t at = authority.rfind('@');
  return at == std::string_view::npos ? std::string_view()
                                      : authority.substr(0, at);
}

std::string UrlScheme(std::string_view url) {
  if (url.empty() || !IsAsciiLetter(url.front())) return std::string();
  std::size_t end = 1;
  while (end < url.size() && IsSchemeCharacter(url[end])) ++end;
  if (end == url.size() || url[end] != ':') return std::string();
  return AsciiLowered(url.substr(0, end));
}

RequestUrlParts SplitRequestUrl(std::string_view url) {
  CheckCharacters(url);
  RequestUrlParts parts;
  parts.scheme = UrlScheme(url);
  if (parts.scheme.empty()) {
    throw PlatformError("The URL is not absolute: it names no scheme");
  }
  if (parts.scheme != "http" && parts.scheme != "https") {
    const std::string shown = parts.scheme.size() <= kLongestSchemeInMessage
                                  ? "'" + parts.scheme + "'"
                                  : std::string("of the URL");
    throw PlatformError("The scheme " + shown +
                        " is not supported: only http and https are");
  }
  const std::string_view rest = url.substr(parts.scheme.size() + 1);
  if (rest.substr(0, 2) != "//") throw PlatformError("The URL names no host");
  const std::size_t authorityEnd = rest.find_first_of("/?#", 2);
  if (authorityEnd == std::string_view::npos) {
    parts.authority = std::string(rest.substr(2));
  } else {
    parts.authority = std::string(rest.substr(2, authorityEnd - 2));
    AppendPercentEncoded(rest.substr(authorityEnd), parts.tail);
  }
  return parts;
}

}  // namespace varnholt::platform

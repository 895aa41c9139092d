#include "platform/posix/Url.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

constexpr std::size_t kLongestSchemeInMessage = 16;

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

bool IsAsciiLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeCharacter(char c) noexcept {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Refuses what may never stand in a URL: a NUL would let the text that a
// caller checked differ from the one sent, and CR or LF would reach the
// request line.
void CheckCharacters(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) throw PlatformError("The URL holds a NUL character");
    if (byte < 0x20 || byte == 0x7F) {
      throw PlatformError("The URL holds a control character");
    }
  }
}

// The scheme of an absolute URL, lowercase, or an empty text when url does
// not begin with one.
std::string SchemeOf(std::string_view url) {
  if (url.empty() || !IsAsciiLetter(url.front())) return std::string();
  std::size_t end = 1;
  while (end < url.size() && IsSchemeCharacter(url[end])) ++end;
  if (end == url.size() || url[end] != ':') return std::string();
  return AsciiLowered(url.substr(0, end));
}

// Whether a byte of path, query or fragment must be percent-encoded: what a
// URI may not hold literally (space, non-ASCII, a few delimiters).
bool NeedsPercentEncoding(unsigned char c) noexcept {
  if (c >= 0x80 || c == ' ') return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{':
    case '|': case '}':
      return true;
    default:
      return false;
  }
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

std::string UrlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  const CURLUcode result = curl_url_get(handle, part, &text, flags);
  const CurlText holder(text);
  if (result != CURLUE_OK || text == nullptr) return std::string();
  return text;
}

}  // namespace

HttpUrl ParseHttpUrl(const UnicodeString& url) {
  const std::string_view text = url.utf8();
  CheckCharacters(text);
  const std::string scheme = SchemeOf(text);
  if (scheme.empty()) {
    throw PlatformError("The URL is not absolute: it names no scheme");
  }
  if (scheme != "http" && scheme != "https") {
    const std::string shown = scheme.size() <= kLongestSchemeInMessage
                                  ? "'" + scheme + "'"
                                  : std::string("of the URL");
    throw PlatformError("The scheme " + shown +
                        " is not supported: only http and https are");
  }
  const std::string_view rest = text.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") {
    throw PlatformError("The URL names no host");
  }
  // The authority is handed to libcurl as it is (it converts international
  // host names itself); what follows it is percent-encoded.
  const std::size_t authorityEnd = rest.find_first_of("/?#", 2);
  std::string normalised = scheme + ":";
  normalised.append(rest.substr(0, authorityEnd));
  if (authorityEnd != std::string_view::npos) {
    AppendPercentEncoded(rest.substr(authorityEnd), normalised);
  }

  const UrlHandle handle(curl_url());
  if (!handle) throw PlatformError("Out of memory while parsing the URL");
  const CURLUcode result =
      curl_url_set(handle.get(), CURLUPART_URL, normalised.c_str(), 0);
  if (result != CURLUE_OK) {
    throw PlatformError(std::string("The URL is not valid: ") +
                        curl_url_strerror(result));
  }
  HttpUrl parsed;
  parsed.scheme = scheme;
  parsed.host = AsciiLowered(UrlPart(handle.get(), CURLUPART_HOST, 0));
  if (parsed.host.empty()) throw PlatformError("The URL names no host");
  parsed.port = UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parsed.text = UrlPart(handle.get(), CURLUPART_URL, 0);
  return parsed;
}

}  // namespace varnholt::platform

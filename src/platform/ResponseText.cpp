#include "platform/ResponseText.h"

#include <cstddef>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/PlatformException.h"
#include "platform/TextCodec.h"

namespace varnholt::platform {
namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* codeset;
};

constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);
constexpr std::string_view kUtf32LeMark("\xFF\xFE\x00\x00", 4);
constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);

// Checked in this order: the UTF-32LE mark begins with the UTF-16LE one.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {kUtf8Mark, "UTF-8"},
    {kUtf32LeMark, "UTF-32LE"},
    {kUtf16LeMark, "UTF-16LE"},
    {kUtf16BeMark, "UTF-16BE"},
};

constexpr std::size_t kLongestCharsetName = 40;

// The value of the charset parameter of a media type, unquoted, if any.
std::optional<std::string> CharsetParameter(std::string_view contentType) {
  std::size_t start = contentType.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = contentType.find(';', start + 1);
    const std::string_view parameter = TrimmedBlanks(contentType.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos
                                                 : end - start - 1));
    start = end;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (AsciiLowered(TrimmedBlanks(parameter.substr(0, equals))) != "charset") {
      continue;
    }
    std::string_view value = TrimmedBlanks(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

// Charset names are handed to iconv, which reads suffixes such as
// "//TRANSLIT" as instructions: only plain names are accepted.
bool IsPlainCharsetName(std::string_view name) noexcept {
  if (name.empty() || name.size() > kLongestCharsetName) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                       c == '.' || c == ':' || c == '+';
    if (!plain) return false;
  }
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

// The codeset a declared charset stands for, and the byte-order mark that
// may open such a body.
struct DeclaredEncoding {
  std::string codeset;
  std::string_view byteOrderMark;
};

DeclaredEncoding ResolveCharset(const std::string& charset,
                                std::string_view body) {
  const std::string lowered = AsciiLowered(charset);
  // Without a byte order, UTF-16 and UTF-32 are little-endian, as the
  // platform's encodings of those names are; a mark may say otherwise.
  if (lowered == "utf-16") {
    if (StartsWith(body, kUtf16BeMark)) return {"UTF-16BE", kUtf16BeMark};
    return {"UTF-16LE", kUtf16LeMark};
  }
  if (lowered == "utf-32") return {"UTF-32LE", kUtf32LeMark};
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (AsciiLowered(mark.codeset) == lowered) return {charset, mark.bytes};
  }
  if (lowered == "utf8") return {charset, kUtf8Mark};
  return {charset, std::string_view()};
}

}  // namespace

UnicodeString DecodeResponseBody(std::string body,
                                 std::string_view contentType) {
  const std::optional<std::string> charset = CharsetParameter(contentType);
  std::string codeset = "UTF-8";
  std::size_t skip = 0;
  if (charset) {
    if (!IsPlainCharsetName(*charset)) {
      throw PlatformError(
          "The character set named in the response's Content-Type is not "
          "valid");
    }
    DeclaredEncoding declared = ResolveCharset(*charset, body);
    if (!declared.byteOrderMark.empty() &&
        StartsWith(body, declared.byteOrderMark)) {
      skip = declared.byteOrderMark.size();
    }
    codeset = std::move(declared.codeset);
  } else {
    for (const ByteOrderMark& mark : kByteOrderMarks) {
      if (StartsWith(body, mark.bytes)) {
        codeset = mark.codeset;
        skip = mark.bytes.size();
        break;
      }
    }
  }
  if (skip > 0) body.erase(0, skip);
  return MultiByteToUnicode(std::move(body), TextEncoding::Named(codeset));
}

}  // namespace varnholt::platform

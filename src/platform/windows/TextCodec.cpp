#include "platform/TextCodec.h"

#include <windows.h>

#include <climits>
#include <cstddef>

#include "platform/AsciiText.h"
#include "platform/PlatformException.h"
#include "platform/Utf8.h"
#include "platform/windows/CharsetCodePages.h"
#include "platform/windows/SystemMessage.h"
#include "platform/windows/Utf16.h"

namespace varnholt::platform {
namespace {

// The Unicode encodings that are no code page for the Win32 functions
// (1200, 1201, 12000 and 12001 exist for managed code only): converted here.
enum class UnicodeForm { kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

std::optional<UnicodeForm> UnicodeFormOf(std::string_view codeset) noexcept {
  if (EqualsIgnoringAsciiCase(codeset, "UTF-16LE"))
    return UnicodeForm::kUtf16Le;
  if (EqualsIgnoringAsciiCase(codeset, "UTF-16BE"))
    return UnicodeForm::kUtf16Be;
  if (EqualsIgnoringAsciiCase(codeset, "UTF-32LE"))
    return UnicodeForm::kUtf32Le;
  if (EqualsIgnoringAsciiCase(codeset, "UTF-32BE"))
    return UnicodeForm::kUtf32Be;
  return std::nullopt;
}

// The code page that CP_THREAD_ACP stands for: the ANSI code page of the
// thread's locale, or the system's one where that locale has none (a
// Unicode-only locale).
unsigned int ThreadAnsiCodePage() {
  DWORD codePage = 0;
  const int written = GetLocaleInfoW(
      GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
      reinterpret_cast<wchar_t*>(&codePage), sizeof codePage / sizeof(wchar_t));
  if (written == 0 || codePage == CP_ACP) return GetACP();
  return codePage;
}

// The code page that a conversion with codePage actually uses.
unsigned int EffectiveCodePage(unsigned int codePage) {
  if (codePage == CP_ACP) return GetACP();
  if (codePage == CP_THREAD_ACP) return ThreadAnsiCodePage();
  return codePage;
}

// The code page of encoding: CP_ACP and CP_THREAD_ACP for the system's and
// the thread's, which Windows resolves, else the charset's.
std::optional<unsigned int> CodePageOf(const TextEncoding& encoding) {
  switch (encoding.kind()) {
    case TextEncoding::Kind::kSystem:
      return CP_ACP;
    case TextEncoding::Kind::kThread:
      return CP_THREAD_ACP;
    case TextEncoding::Kind::kNamed:
      break;
  }
  return CodePageOfCodeset(encoding.name());
}

}  // namespace

UnicodeString MultiByteToUnicode(std::string bytes,
                                 const TextEncoding& encoding) {
  if (encoding.namesUtf8()) return DecodeUtf8(std::move(bytes));
  const std::string& codeset = encoding.name();
  if (const auto form = UnicodeFormOf(codeset)) {
    switch (*form) {
      case UnicodeForm::kUtf16Le:
        return DecodeUtf16Bytes(bytes, false);
      case UnicodeForm::kUtf16Be:
        return DecodeUtf16Bytes(bytes, true);
      case UnicodeForm::kUtf32Le:
        return DecodeUtf32Bytes(bytes, false);
      case UnicodeForm::kUtf32Be:
        return DecodeUtf32Bytes(bytes, true);
    }
  }
  const std::optional<unsigned int> codePage = CodePageOf(encoding);
  if (!codePage) throw PlatformError("Unsupported text encoding: " + codeset);
  if (bytes.empty()) return UnicodeString();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw PlatformError("The text is too long to convert: more than " +
                        std::to_string(INT_MAX) + " bytes");
  }
  // No flags: bytes that are not valid in the code page are decoded as
  // Windows decodes them by default (U+FFFD, or the code page's own choice).
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(*codePage, 0, bytes.data(), size, nullptr, 0);
  if (length == 0) throw PlatformError(SystemMessage(GetLastError()));
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(*codePage, 0, bytes.data(), size, wide.data(),
                          length) == 0) {
    throw PlatformError(SystemMessage(GetLastError()));
  }
  return Utf16ToUtf8(wide);
}

std::optional<std::string> UnicodeToMultiByte(UnicodeString text,
                                              const TextEncoding& encoding) {
  if (text.empty()) return std::string();
  if (encoding.namesUtf8()) return std::move(text).takeUtf8();
  const std::string& codeset = encoding.name();
  if (const auto form = UnicodeFormOf(codeset)) {
    switch (*form) {
      case UnicodeForm::kUtf16Le:
        return EncodeUtf16Bytes(text.utf8(), false);
      case UnicodeForm::kUtf16Be:
        return EncodeUtf16Bytes(text.utf8(), true);
      case UnicodeForm::kUtf32Le:
        return EncodeUtf32Bytes(text.utf8(), false);
      case UnicodeForm::kUtf32Be:
        return EncodeUtf32Bytes(text.utf8(), true);
    }
  }
  const std::optional<unsigned int> codePage = CodePageOf(encoding);
  if (!codePage) return std::nullopt;
  const unsigned int effective = EffectiveCodePage(*codePage);
  // UTF-8 takes neither WC_NO_BEST_FIT_CHARS nor a used-default-character
  // pointer, and the text already is UTF-8.
  if (effective == CP_UTF8) return std::move(text).takeUtf8();
  const std::wstring wide = Utf8ToUtf16(text.utf8());
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // A character that the code page cannot represent exactly becomes its
  // default character, never a look-alike.
  const DWORD flags =
      AcceptsNoBestFitFlag(effective) ? WC_NO_BEST_FIT_CHARS : 0;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(*codePage, flags, wide.data(), size,
                                         nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(*codePage, flags, wide.data(), size, narrow.data(),
                          length, nullptr, nullptr) == 0) {
    return std::nullopt;
  }
  return narrow;
}

}  // namespace varnholt::platform

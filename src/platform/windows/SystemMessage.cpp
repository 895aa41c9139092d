/*
 * Turns a Windows error code into readable UTF-8 text for error messages. The code's range decides
 * which message table is searched, the wide text found there is trimmed and converted, and an
 * empty result is replaced by a label with the number, so callers get some text even for an
 * unknown code.
 */
#include "platform/windows/SystemMessage.h"

#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/windows/Utf16.h"

namespace varnholt::platform {
namespace {

constexpr unsigned long kFirstWinHttpError = 12000;
constexpr unsigned long kLastWinHttpError = 12999;

struct LocalMemoryDeleter {
  void operator()(wchar_t* memory) const noexcept { LocalFree(memory); }
};

bool IsWinHttpError(unsigned long code) noexcept {
  return code >= kFirstWinHttpError && code <= kLastWinHttpError;
}

// The message in the current user's language, or an empty text.
std::wstring FormattedMessage(unsigned long code) {
  // No insert arguments are passed, so placeholders such as %1 must stay as they are in the text.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = nullptr;
  if (IsWinHttpError(code)) {
    // Loaded by the library's import of WinHTTP, so never freed here.
    module = GetModuleHandleW(L"winhttp.dll");
  }
  // Without a loaded winhttp.dll the system table is searched instead: FORMAT_MESSAGE_FROM_HMODULE
  // with a null module would mean the executable's own table.
  flags |= module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE
                             : FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Takes ownership before the length test and the string copy, so the buffer is freed on the
  // early return and if the copy throws.
  const std::unique_ptr<wchar_t, LocalMemoryDeleter> holder(buffer);
  if (length == 0 || buffer == nullptr) return std::wstring();
  std::wstring message(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::string SystemMessage(unsigned long code) {
  const std::wstring message = FormattedMessage(code);
  if (!message.empty()) return Utf16ToUtf8(message).takeUtf8();
  return (IsWinHttpError(code) ? "WinHTTP error " : "Windows error ") +
         std::to_string(code);
}

}  // namespace varnholt::platform

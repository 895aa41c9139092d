#include "platform/TraceSink.h"

#include <windows.h>

#include <string>

#include "platform/windows/SystemMessage.h"
#include "platform/windows/Utf16.h"

namespace varnholt::platform {
namespace {

// Held for each write, so that the text of other threads comes between
// lines and never within one.
SRWLOCK _writing = SRWLOCK_INIT;

}  // namespace

// The value from the process's environment, which a program changes
// through its C runtime or SetEnvironmentVariable alike.
std::optional<TraceSink::Setting> TraceSink::ReadSetting() {
  constexpr wchar_t kName[] = L"VARNHOLT_TRACE";
  wchar_t small[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(kName, small, MAX_PATH);
  if (length == 0) return std::nullopt;
  if (length < MAX_PATH) return std::wstring(small, length);
  std::wstring value(length, L'\0');
  length = GetEnvironmentVariableW(kName, value.data(), length);
  if (length == 0 || length >= value.size()) return std::nullopt;
  value.resize(length);
  return value;
}

TraceSink::Handle TraceSink::StandardError() noexcept {
  return GetStdHandle(STD_ERROR_HANDLE);
}

std::optional<TraceSink::Handle> TraceSink::OpenForAppending(
    const Setting& path, std::string& failure) {
  // FILE_APPEND_DATA alone: every write goes to the end of the file, as a
  // whole, whoever else appends to it.
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  const DWORD error = GetLastError();
  failure = Utf16ToUtf8(path).takeUtf8() + ": " + SystemMessage(error);
  return std::nullopt;
}

TraceSink::~TraceSink() {
  if (owned_) CloseHandle(handle_);
}

void TraceSink::write(std::string_view text) const noexcept {
  const HANDLE handle = handle_;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  AcquireSRWLockExclusive(&_writing);
  while (!text.empty()) {
    DWORD written = 0;
    const auto size =
        static_cast<DWORD>(text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : text.size());
    if (WriteFile(handle, text.data(), size, &written, nullptr) == FALSE ||
        written == 0) {
      break;
    }
    text.remove_prefix(written);
  }
  ReleaseSRWLockExclusive(&_writing);
}

unsigned long TraceSink::ProcessId() noexcept { return GetCurrentProcessId(); }

}  // namespace varnholt::platform

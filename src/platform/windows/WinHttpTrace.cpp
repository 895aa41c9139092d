#include "platform/windows/WinHttpTrace.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/windows/Utf16.h"

namespace varnholt::platform {
namespace {

// A header block of the request (WINHTTP_QUERY_FLAG_REQUEST_HEADERS) or of
// the response as UTF-8, its lines ended by CR LF; empty where WinHTTP does
// not give it.
std::string RawHeaders(HINTERNET request, DWORD which) {
  const DWORD query = WINHTTP_QUERY_RAW_HEADERS_CRLF | which;
  DWORD bytes = 0;
  if (WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                          WINHTTP_NO_HEADER_INDEX) != FALSE ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return std::string();
  }
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX,
                          text.data(), &bytes,
                          WINHTTP_NO_HEADER_INDEX) == FALSE) {
    return std::string();
  }
  text.resize(bytes / sizeof(wchar_t));
  return Utf16ToUtf8(text).takeUtf8();
}

// Calls `write` with each line of a header block, without its line end.
template <typename Write>
void EachLine(std::string_view block, Write write) {
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) write(line);
    block.remove_prefix(end < block.size() ? end + 1 : end);
  }
}

std::string Milliseconds(std::chrono::steady_clock::duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms",
                std::chrono::duration<double, std::milli>(time).count());
  return text;
}

}  // namespace

WinHttpTrace::WinHttpTrace(CallTrace* trace) noexcept
    : trace_(trace), start_(std::chrono::steady_clock::now()) {}

WinHttpTrace::~WinHttpTrace() {
  if (trace_ == nullptr) return;
  try {
    std::string times = "times:";
    if (firstByte_) times += " first byte " + Milliseconds(*firstByte_) + ",";
    times +=
        " total " + Milliseconds(std::chrono::steady_clock::now() - start_);
    trace_->note(times);
  } catch (...) {
    // The line is dropped.
  }
}

void WinHttpTrace::sent(HINTERNET request) const noexcept {
  if (trace_ == nullptr) return;
  try {
    EachLine(RawHeaders(request, WINHTTP_QUERY_FLAG_REQUEST_HEADERS),
             [this](std::string_view line) { trace_->sentHeaderLine(line); });
  } catch (...) {
    // The lines are dropped.
  }
}

void WinHttpTrace::received(HINTERNET request) noexcept {
  if (trace_ == nullptr) return;
  firstByte_ = std::chrono::steady_clock::now() - start_;
  try {
    EachLine(RawHeaders(request, 0), [this](std::string_view line) {
      trace_->receivedHeaderLine(line);
    });
  } catch (...) {
    // The lines are dropped.
  }
}

void WinHttpTrace::bodyRead(std::size_t bytes) const noexcept {
  if (trace_ == nullptr) return;
  try {
    trace_->note("body: " + std::to_string(bytes) +
                 " bytes received (as WinHTTP decoded them)");
  } catch (...) {
    // The line is dropped.
  }
}

}  // namespace varnholt::platform

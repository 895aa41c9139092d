#include "platform/CallTrace.h"

#include <atomic>
#include <utility>

#include "platform/TraceRedaction.h"

namespace varnholt::platform {
namespace {

// The calls traced so far in the process, which number them.
std::atomic<unsigned long> _tracedCalls{0};

// text with its control characters (but tab) written as \xHH, so that a
// line stays one line and writes nothing to a terminal but text.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<CallTrace> CallTrace::Requested() noexcept {
  try {
    std::string unopened;
    std::optional<TraceSink> sink = TraceSink::Requested(unopened);
    if (!sink) return std::nullopt;
    std::optional<CallTrace> trace(CallTrace(std::move(*sink)));
    if (!unopened.empty()) {
      trace->note("the trace file " + unopened +
                  "; tracing to standard error instead");
    }
    return trace;
  } catch (...) {
    return std::nullopt;
  }
}

CallTrace::CallTrace(TraceSink sink) noexcept : sink_(std::move(sink)) {
  try {
    prefix_ = "varnholt[" + std::to_string(TraceSink::ProcessId()) + ":" +
              std::to_string(++_tracedCalls) + "] ";
  } catch (...) {
    prefix_.clear();
  }
}

void CallTrace::write(char mark, std::string_view text) noexcept {
  try {
    std::string line = prefix_;
    line += mark;
    if (!text.empty()) {
      line += ' ';
      line += Printable(text);
    }
    line += '\n';
    sink_.write(line);
  } catch (...) {
    // The line is dropped.
  }
}

void CallTrace::hop(const HttpRequest& request) noexcept {
  try {
    write('*', std::string(MethodName(request.method)) + " " +
                   WithoutUrlPasswords(request.url.text));
  } catch (...) {
  }
}

void CallTrace::redirected(int count, long status,
                           const HttpUrl& next) noexcept {
  try {
    write('*', "redirect " + std::to_string(count) + ": " +
                   std::to_string(status) + " to " +
                   WithoutUrlPasswords(next.text));
  } catch (...) {
  }
}

void CallTrace::sentHeaderLine(std::string_view line) noexcept {
  try {
    write('>', RedactedHeaderLine(line, sentSecretField_));
  } catch (...) {
  }
}

void CallTrace::receivedHeaderLine(std::string_view line) noexcept {
  try {
    write('<', RedactedHeaderLine(line, receivedSecretField_));
  } catch (...) {
  }
}

void CallTrace::note(std::string_view text) noexcept { write('*', text); }

void CallTrace::returned(int status, std::size_t bodyBytes) noexcept {
  try {
    write('*', "returned: status " + std::to_string(status) + ", body " +
                   std::to_string(bodyBytes) + " bytes");
  } catch (...) {
  }
}

void CallTrace::failed(std::string_view text) noexcept {
  try {
    write('*', "failed: " + std::string(text));
  } catch (...) {
  }
}

}  // namespace varnholt::platform

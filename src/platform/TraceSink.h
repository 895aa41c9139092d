#ifndef VARNHOLT_PLATFORM_TRACESINK_H_
#define VARNHOLT_PLATFORM_TRACESINK_H_

#include <optional>
#include <string>
#include <string_view>

namespace varnholt::platform {

// Where a call's trace (CallTrace.h) goes, as the environment variable
// VARNHOLT_TRACE names it when the call starts: "1" for standard error, any
// other value for a file that the trace is appended to (made where it does
// not exist, on POSIX systems readable by its owner alone). Unset, empty or
// "0": no trace.
// The rule for the variable's value is TraceSink.cpp's; each back end
// reads the variable, opens and writes the sink in a file of the same name.
class TraceSink {
 public:
  // The sink that VARNHOLT_TRACE names now, or nothing. A file that cannot
  // be opened gives standard error instead, and `unopened` then names the
  // file and the system's reason. Reads the variable and nothing else when
  // it is unset.
  static std::optional<TraceSink> Requested(std::string& unopened);

  TraceSink(TraceSink&& other) noexcept;
  TraceSink& operator=(TraceSink&&) = delete;
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;
  // Closes the file.
  ~TraceSink();

  // Writes `text` whole: nothing that another thread of the process writes
  // to a trace comes within it, and it goes out in one write of the system
  // where it can, so that another process appending to the same file or
  // pipe does not break into it either. A failed write is dropped: the
  // trace never changes the call's outcome.
  void write(std::string_view text) const noexcept;

  // The id of the process, which every line of a trace names.
  static unsigned long ProcessId() noexcept;

 private:
#if defined(_WIN32)
  using Handle = void*;          // a HANDLE
  using Setting = std::wstring;  // as the environment holds it
#else
  using Handle = int;  // a file descriptor
  using Setting = std::string;
#endif
  // `owned`: whether the sink closes the handle.
  TraceSink(Handle handle, bool owned) noexcept
      : handle_(handle), owned_(owned) {}

  // The back end's part: the value of VARNHOLT_TRACE, nothing when it is
  // unset; standard error; the file `path` opened for appending, or nothing
  // with `failure` naming the file and the system's reason.
  static std::optional<Setting> ReadSetting();
  static Handle StandardError() noexcept;
  static std::optional<Handle> OpenForAppending(const Setting& path,
                                                std::string& failure);

  Handle handle_;
  bool owned_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_TRACESINK_H_

#ifndef VARNHOLT_PLATFORM_POSIX_CURLTRACE_H_
#define VARNHOLT_PLATFORM_POSIX_CURLTRACE_H_

#include <curl/curl.h>

#include <string>

#include "platform/CallTrace.h"

namespace varnholt::platform {

// What libcurl tells a call's trace about one transfer: the request as it
// goes out, through libcurl's debug callback, with whether its connection
// is new or reused and the connection's TLS version and cipher; the
// response's header lines as they come in; and once the transfer has ended,
// the sizes of the bodies and the times of its steps. None of libcurl's own
// text lines and no body reach the trace.
class CurlTrace {
 public:
  // Traces the transfer of `handle` (configured, not yet run) into
  // `trace`; does nothing where `trace` is nullptr.
  CurlTrace(CallTrace* trace, CURL* handle);
  // Stops libcurl's reports, which could otherwise come once the handle
  // closes a connection later.
  ~CurlTrace();
  CurlTrace(const CurlTrace&) = delete;
  CurlTrace& operator=(const CurlTrace&) = delete;

  // Writes the transfer's sizes and times, once it has ended, whether or
  // not it failed.
  void ended() const noexcept;

 private:
  static int Report(CURL* handle, curl_infotype type, char* data,
                    std::size_t size, void* context) noexcept;
  void noteConnection() noexcept;

  CallTrace* trace_;
  CURL* handle_;
  // The start of a header line that has not yet come whole.
  std::string partialLine_;
  // Whether the latest header data went out (a request) rather than in.
  bool sending_ = false;
  // The latest line about the connection, not written twice in a row.
  std::string connection_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CURLTRACE_H_

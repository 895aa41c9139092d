/*
 * Feeds a CallTrace with lines about one libcurl transfer. Constructing the object registers
 * Report on the handle, and libcurl then calls it with header data in both directions while the
 * transfer runs. Report cuts that data into lines, and when data starts to go out it first has
 * noteConnection describe the connection. ended reads the totals from the same handle, so it
 * belongs after the transfer and before the handle is used for another. The destructor still sets
 * options on the handle, which must therefore outlive this object.
 */
#include "platform/posix/CurlTrace.h"

#include <openssl/ssl.h>

#include <cstdio>
#include <string_view>

#include "platform/AsciiText.h"

namespace varnholt::platform {
namespace {

// The TLS version and cipher of the transfer's connection, and whether its
// session was resumed; empty where the connection has no TLS (yet) or
// libcurl runs on another TLS library than OpenSSL.
std::string TlsDescription(CURL* handle) {
  curl_tlssessioninfo* session = nullptr;
  // The internals pointer is an SSL* only under the OpenSSL backend, so the backend is checked
  // before the cast below.
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK ||
      session == nullptr || session->backend != CURLSSLBACKEND_OPENSSL ||
      session->internals == nullptr) {
    return std::string();
  }
  auto* tls = static_cast<SSL*>(session->internals);
  const SSL_CIPHER* cipher = SSL_get_current_cipher(tls);
  if (cipher == nullptr) return std::string();
  return std::string("TLS: ") + SSL_get_version(tls) + ", cipher " +
         SSL_CIPHER_get_name(cipher) +
         (SSL_session_reused(tls) != 0 ? ", session resumed"
                                       : ", full handshake");
}

// A time of libcurl's (microseconds from the transfer's start) in
// milliseconds.
std::string Milliseconds(CURL* handle, CURLINFO info) {
  // Stays 0 where libcurl cannot give the time, which then reads "0.000 ms"; 12345 microseconds
  // read "12.345 ms".
  curl_off_t microseconds = 0;
  curl_easy_getinfo(handle, info, &microseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms",
                static_cast<double>(microseconds) / 1000.0);
  return text;
}

curl_off_t Size(CURL* handle, CURLINFO info) {
  curl_off_t size = 0;
  curl_easy_getinfo(handle, info, &size);
  return size;
}

}  // namespace

CurlTrace::CurlTrace(CallTrace* trace, CURL* handle)
    : trace_(trace), handle_(handle) {
  if (trace_ == nullptr) return;
  // Tracing never fails a transfer: an option refused only loses lines.
  curl_easy_setopt(handle_, CURLOPT_DEBUGFUNCTION, &CurlTrace::Report);
  // libcurl keeps this address, so the object must stay where it is until the destructor clears
  // it.
  curl_easy_setopt(handle_, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(handle_, CURLOPT_VERBOSE, 1L);
}

CurlTrace::~CurlTrace() {
  if (trace_ == nullptr) return;
  // Verbose goes off first: with it on and no debug function set, libcurl would write its text to
  // stderr.
  curl_easy_setopt(handle_, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(handle_, CURLOPT_DEBUGFUNCTION, nullptr);
  curl_easy_setopt(handle_, CURLOPT_DEBUGDATA, nullptr);
}

void CurlTrace::noteConnection() noexcept {
  try {
    long connects = 0;
    // Counts the connections that the transfer had to open, so 0 means that an existing one served
    // it.
    curl_easy_getinfo(handle_, CURLINFO_NUM_CONNECTS, &connects);
    char* address = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_PRIMARY_IP, &address);
    long port = 0;
    curl_easy_getinfo(handle_, CURLINFO_PRIMARY_PORT, &port);
    std::string line = connects > 0 ? "connection: new" : "connection: reused";
    if (address != nullptr && *address != '\0') {
      line += std::string(", to ") + address + " port " + std::to_string(port);
    }
    const std::string tls = TlsDescription(handle_);
    if (line != connection_) trace_->note(line);
    if (!tls.empty() && line + tls != connection_) trace_->note(tls);
    connection_ = line + tls;
  } catch (...) {
    // The lines are dropped.
  }
}

int CurlTrace::Report(CURL* /*handle*/, curl_infotype type, char* data,
                      std::size_t size, void* context) noexcept {
  auto* trace = static_cast<CurlTrace*>(context);
  if (trace == nullptr ||
      (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)) {
    return 0;
  }
  // sending_ still holds the direction of the previous piece here. For pieces out, out, in, out,
  // the connection is noted at the first and the fourth.
  const bool sending = type == CURLINFO_HEADER_OUT;
  // A request begins: what connection it goes out on.
  if (sending && !trace->sending_) trace->noteConnection();
  trace->sending_ = sending;
  try {
    std::string_view rest(data, size);
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos;
         end = rest.find('\n')) {
      std::string line = trace->partialLine_;
      line.append(rest.substr(0, end));
      trace->partialLine_.clear();
      rest.remove_prefix(end + 1);
      // The CR is removed only after joining, so a line split between its CR and LF also comes out
      // clean: "Host: a\r" and then "\n" give "Host: a".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;  // the end of a header block
      if (sending) {
        trace->trace_->sentHeaderLine(line);
      } else {
        trace->trace_->receivedHeaderLine(line);
      }
    }
    // Copied because libcurl's buffer is valid only during this call.
    trace->partialLine_.append(rest);
  } catch (...) {
    // Drops the kept start, so that later data is not joined to a stale piece.
    trace->partialLine_.clear();
  }
  return 0;
}

void CurlTrace::ended() const noexcept {
  if (trace_ == nullptr) return;
  try {
    trace_->note(
        "body: " + std::to_string(Size(handle_, CURLINFO_SIZE_UPLOAD_T)) +
        " bytes sent, " +
        std::to_string(Size(handle_, CURLINFO_SIZE_DOWNLOAD_T)) +
        " bytes received");
    char* scheme = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_SCHEME, &scheme);
    const bool secure =
        scheme != nullptr && EqualsIgnoringAsciiCase(scheme, "https");
    std::string times = "times: name lookup " +
                        Milliseconds(handle_, CURLINFO_NAMELOOKUP_TIME_T) +
                        ", connect " +
                        Milliseconds(handle_, CURLINFO_CONNECT_TIME_T);
    if (secure) {
      times += ", TLS " + Milliseconds(handle_, CURLINFO_APPCONNECT_TIME_T);
    }
    // Each time counts from the start, not from the step before: connect 20 ms and TLS 50 ms mean
    // a handshake of about 30 ms.
    times += ", first byte " +
             Milliseconds(handle_, CURLINFO_STARTTRANSFER_TIME_T) + ", total " +
             Milliseconds(handle_, CURLINFO_TOTAL_TIME_T);
    trace_->note(times);
  } catch (...) {
    // The lines are dropped.
  }
}

}  // namespace varnholt::platform

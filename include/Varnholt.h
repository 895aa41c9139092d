// Varnholt: one blocking HTTP(S) exchange for native programs.
//
// The library performs a single request/response exchange with a web
// service and hands back the status code and the response body:
//
//   std::map<std::string, std::string> headers{{"Accept", "application/json"}};
//   try {
//     std::pair<int, std::string> reply = Varnholt::doHttpRequestResponse(
//         "POST", "https://api.example.com/items", headers,
//         "{\"name\":\"x\"}");
//     if (reply.first == 201) use(reply.second);
//   } catch (const std::exception& failure) {
//     report(failure.what());  // e.g. "Http Request: Could not resolve host:
//     ..."
//   }
//
// Contract
// - Text: every std::string that crosses this interface is narrow text.
//   Arguments are read in the encoding of the locale that the environment
//   names (LC_ALL, LC_CTYPE, LANG, as setlocale(LC_CTYPE, "") would choose);
//   the response body and failure texts are written in the encoding of the
//   calling thread's locale (uselocale), or the environment's one where the
//   thread's locale is C/POSIX. C and POSIX count as UTF-8. Bytes that are not
//   valid in the source encoding become U+FFFD; characters that the target
//   encoding cannot represent exactly become "?". On Windows the two
//   encodings are the system's ANSI code page and the calling thread's ANSI
//   code page (CP_ACP and CP_THREAD_ACP), with no best-fit mapping.
// - Failures: a call either returns a complete result or throws an exception
//   that callers catch as std::exception; its what() text names the failure.
//   The library's own texts start with "Http"; failures of the underlying HTTP
//   client read "Http Request: " followed by the client's reason. A status of
//   4xx or 5xx is not a failure: it is returned with the server's body.
//   Headers are checked before the method: a call with a refused header name
//   and an unknown method reports the header. Standard exceptions of the
//   library's own code (std::bad_alloc, say) reach the caller unchanged.
// - A "POST" is never sent twice. When a kept-alive connection closes after
//   the request went out and before any answer, the call fails with "Http
//   Request: The connection closed after the request was sent and before
//   any response arrived: the server may or may not have processed the
//   request"; the caller decides whether to send it again. A "GET" or
//   "DELETE" is then sent once more on a new connection. A "POST" whose idle
//   connection the server had closed before it was sent goes out on a new
//   connection.
// - Thread safety: any thread may call, and any number of calls may run at
//   once. Each call blocks its thread until the exchange completes or fails.
//   A call may also come from an atexit handler, a static destructor or a
//   thread still running while main returns.
// - Unloading: what the library holds between calls (idle connections, TLS
//   sessions, the loaded trust store, a few parsed URLs) is released when
//   it is unloaded (dlclose) or the process ends, after the program's
//   atexit handlers and static destructors; a call after that still works.
//   libcurl and OpenSSL are never cleaned up.
// - Ownership: arguments are only read during the call; the result belongs
//   to the caller. No header, body, credential or cookie of one call
//   reaches another.
// - Connections: idle connections are kept process-wide, so that later
//   calls, from any thread, need no new connection or handshake: one per
//   host for up to 64 hosts in each holder of connections (the least
//   recently used closed first), at most 32 idle holders and 256 idle
//   connections in all, and idle descriptors at most a quarter of the soft
//   RLIMIT_NOFILE, none kept idle for longer than 60 seconds (closed when a
//   later call starts or ends); TLS sessions are shared by them all. When
//   the process runs out of descriptors, the idle connections are closed
//   and the call tries once more before it fails with "Http Request: The
//   process has run out of file descriptors".
//   A fork() child holds none of the parent's connections and uses none of
//   its TLS state; the parent's stay usable.
//   A kept-alive connection is reused only while it is clean: one on which
//   the server sent bytes that no request asked for, or whose response gave
//   both Content-Length and Transfer-Encoding, is closed, so a call never
//   reads another call's answer. A "POST" goes only on a connection idle
//   for less than 2 seconds, else on a new one; no request goes on one idle
//   for N - 1 seconds whose server advertised "Keep-Alive: timeout=N". On
//   Windows, WinHTTP keeps the connections.
// - Transport: HTTP/1.1 over http and https only; TLS 1.2 or newer with
//   certificate and host-name verification against the system trust store
//   (or the OpenSSL variables SSL_CERT_FILE / SSL_CERT_DIR where set),
//   refusing a server certificate without a DNS or IP subject alternative
//   name and one marked CA:TRUE that an issuer vouches for (libcurl on
//   OpenSSL);
//   proxies from the standard environment variables; a time limit of 100
//   seconds for the whole exchange, redirects included. On Windows: the
//   system's trust store and proxy settings (WinHTTP).
// - Redirects: 300 to 303, 307 and 308 with a Location are followed, at
//   most 50, and never from https to http (a failure). On 301 and 302 a
//   "POST" becomes a "GET" without its body, on 303 every method does; 307
//   and 308 repeat the request. Authorization and Cookie are not sent to
//   another origin (scheme, host or port).
// - Responses: compressed bodies are decoded (the library sends
//   "Accept-Encoding: gzip, deflate, br, zstd" unless the caller names its
//   own), and one that is cut short or corrupt fails the call; a coding it
//   does not know is left as it arrived. A body of more than 2 GiB
//   (decoded) fails the call. So do a connection that closes before the
//   response's header block has ended and a response with two different
//   Content-Length values. Over https (libcurl on OpenSSL), a body without
//   Content-Length or chunked coding (one that ends where the connection
//   does) is complete only if the server closed TLS with close_notify;
//   otherwise the call fails, as it does for any body that a connection's
//   end cuts short.
// - Output: the library writes nothing but, when the environment variable
//   VARNHOLT_TRACE asks for it, a trace of each call: "1" for standard
//   error, any other value for a file that the trace is appended to (a file
//   that cannot be opened gives standard error; the call goes on); unset,
//   empty or "0" for none. The variable is read when each call starts. The
//   trace shows each request and response header line, the connection (new
//   or reused, TLS version and cipher), each redirect, body sizes, the
//   times of the steps and the call's result or failure text, each line
//   whole and marked "varnholt[PID:CALL]". Bodies are never written; the
//   values of Authorization, Proxy-Authorization, Cookie, Set-Cookie and of
//   any header whose name holds "authorization", "cookie", "credential",
//   "key", "pass", "secret", "session", "signature" or "token" (in any
//   case), and the passwords of URLs, are written as "[redacted]".
// - Linking: standard-library objects cross this interface, so callers must
//   be built against the same C++ standard library as the library. Others
//   (MSVC, libc++, C, a foreign-function interface) make the same call
//   through the C library: varnholt_c.h, or VarnholtC.hpp over it.

#ifndef VARNHOLT_H_
#define VARNHOLT_H_

// The library's version, for programs that need a feature of a later
// release; a new MAJOR version changes the interface. CMake's project()
// reads it from here, and checks that the four agree.
#define VARNHOLT_VERSION_MAJOR 1
#define VARNHOLT_VERSION_MINOR 0
#define VARNHOLT_VERSION_PATCH 0
#define VARNHOLT_VERSION "1.0.0"

#include <map>
#include <string>
#include <utility>

// The export macro; a build may define its own (empty, say, to link the
// class into a program of its own). VARNHOLT_STATIC, which the CMake target
// of a static build (BUILD_SHARED_LIBS=OFF) defines, declares the class
// without dllimport on Windows.
#if !defined(VARNHOLT_EXPORT)
#if defined(_WIN32) && defined(VARNHOLT_STATIC)
#define VARNHOLT_EXPORT
#elif defined(_WIN32)
#if defined(VARNHOLT_BUILDING_LIBRARY)
#define VARNHOLT_EXPORT __declspec(dllexport)
#else
#define VARNHOLT_EXPORT __declspec(dllimport)
#endif
#else
#define VARNHOLT_EXPORT __attribute__((visibility("default")))
#endif
#endif

// An empty class whose static operations make up the whole library.
// Callers never need an object of it.
class VARNHOLT_EXPORT Varnholt {
 public:
  Varnholt() = default;
  Varnholt(const Varnholt&) = default;
  Varnholt(Varnholt&&) = default;

  // Performs one HTTP exchange and blocks until it has completed or failed.
  //
  // method:  exactly "POST", "GET" or "DELETE" (case-sensitive); anything
  //          else fails with "Http Request: unknown method".
  // url:     an absolute http:// or https:// URL. Spaces and non-ASCII
  //          characters in its path and query are percent-encoded as UTF-8.
  //          An international host name is looked up and sent in its ASCII
  //          (IDNA, "xn--") form, whatever the process's locale: IDNA2008
  //          with UTS #46 non-transitional processing ("ß" stays "ß"), and
  //          transitional processing for a name that IDNA2008 disallows, as
  //          the curl tool does. One that is not a valid name fails with
  //          "Http Request: " and the converter's reason. A URL holding a NUL
  //          byte is refused.
  // headers: request headers, sent in the map's order. Names must be HTTP
  //          tokens; values have every control character but the tab
  //          replaced by a percent escape ("%0d", "%0a", ...), so a value
  //          cannot break the header block. A header replaces the client's
  //          own header of the same name (e.g. Content-Type, Accept). A
  //          header with an empty value is sent too. Unless a User-Agent is
  //          given (in any case), "User-Agent: Varnholt/VERSION" is sent,
  //          VERSION being the library's (e.g. "Varnholt/1.0.0").
  // body:    for "POST", sent whole as "application/json" content in UTF-8;
  //          it is not parsed. Ignored for "GET" and "DELETE".
  //
  // Returns the numeric status code of the final response and its body as
  // narrow text (empty when the response has none). The body is decoded
  // from the charset of its Content-Type (quoted or not; an unknown one
  // fails the call), else a byte-order mark (UTF-8, UTF-16LE/BE, UTF-32LE),
  // which is dropped, else UTF-8.
  // Throws std::exception (a type derived from it) on any failure.
  static std::pair<int, std::string> doHttpRequestResponse(
      const std::string& method, const std::string& url,
      const std::map<std::string, std::string>& headers,
      const std::string& body);

  // The same exchange with an empty body: a "POST" sends empty JSON content.
  static std::pair<int, std::string> doHttpRequestResponse(
      const std::string& method, const std::string& url,
      const std::map<std::string, std::string>& headers);

  // Assignment has nothing to copy; both operators return *this.
  Varnholt& operator=(const Varnholt& other);
  Varnholt& operator=(Varnholt&& other) noexcept;
};

#endif  // VARNHOLT_H_

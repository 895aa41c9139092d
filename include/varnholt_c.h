/* Varnholt's C interface: the library's one blocking HTTP(S) exchange for
 * callers that cannot use the C++ class Varnholt, because they are built
 * with another compiler or C++ standard library than the library (MSVC,
 * clang with libc++) or are not C++ at all (C, Python's ctypes, Rust, Go,
 * .NET P/Invoke). Only C types cross it. The C++ header VarnholtC.hpp wraps
 * it in the class's own types for C++ callers of any toolchain.
 *
 *   const char* headers[] = {"Accept", "application/json"};
 *   const char* body = "{\"name\":\"widget\"}";
 *   int status;
 *   char* response;
 *   size_t response_len;
 *   char* error;
 *   if (varnholt_request("POST", "https://api.example.com/items", headers, 1,
 *                        body, strlen(body), &status, &response,
 *                        &response_len, &error) == VARNHOLT_OK) {
 *     use(status, response, response_len);
 *     varnholt_free(response);
 *   } else {
 *     report(error);  (NULL where the code is VARNHOLT_NO_MEMORY)
 *     varnholt_free(error);
 *   }
 *
 * Contract: the exchange is the one that Varnholt::doHttpRequestResponse
 * performs, with the same rules, described in Varnholt.h: the methods, the
 * URL, header names and values (a control character in a value is sent as
 * a percent escape), redirects, TLS, the time limit, the text encodings
 * (narrow text in, in the environment's locale; narrow text out, in the
 * calling thread's locale) and the failure texts.
 * - Thread safety: any thread may call, and any number of calls may run at
 *   once; each call blocks its thread until the exchange completes or fails.
 * - Ownership: the arguments are only read during the call. What the call
 *   hands out (*response, *error) belongs to the caller, who releases it with
 *   varnholt_free, never with free(): on Windows the library and its caller
 *   may use different heaps.
 * - Nothing but these return codes and texts leave the library: no C++
 *   exception crosses this interface.
 * - Linking: libvarnholt-c.so.1 on Linux (pkg-config varnholt-c, CMake
 *   find_package(VarnholtC), target Varnholt::VarnholtC), VarnholtC.dll on
 *   Windows (import libraries VarnholtC.lib and libVarnholtC.dll.a). It
 *   uses the C++ library (libVarnholt.so.1, Varnholt.dll), which must be
 *   found beside it.
 *
 * The header is C89 and C++. */

#ifndef VARNHOLT_C_H_
#define VARNHOLT_C_H_

#include <stddef.h>

/* The export macro; a build may define its own. */
#if !defined(VARNHOLT_C_API)
#if defined(_WIN32)
#if defined(VARNHOLT_C_BUILDING_LIBRARY)
#define VARNHOLT_C_API __declspec(dllexport)
#else
#define VARNHOLT_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VARNHOLT_C_API __attribute__((visibility("default")))
#else
#define VARNHOLT_C_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What varnholt_request returns. */
/* The exchange completed: *status and *response hold the final response.
 * A status of 4xx or 5xx is no failure: it comes back with the server's
 * body. */
#define VARNHOLT_OK 0
/* The exchange failed: *error holds the failure text, the very text that the
 * C++ call's exception would carry in what(), e.g. "Http Request: Could not
 * resolve host: x.invalid" or "Http Request: unknown method". */
#define VARNHOLT_FAILED 1
/* Memory ran out, in the exchange or while handing out its result. Nothing
 * is handed out. */
#define VARNHOLT_NO_MEMORY 2
/* An argument is NULL where it may not be, a header name or value is NULL,
 * or body is NULL while body_len is not 0. Nothing is sent; *error names
 * the argument, e.g. "Http Request: url is NULL" (where error itself is
 * NULL, nothing is written anywhere). */
#define VARNHOLT_BAD_ARGUMENT 3

/* Performs one HTTP exchange and blocks until it has completed or failed.
 *
 * method:       "POST", "GET" or "DELETE" (case-sensitive).
 * url:          an absolute http:// or https:// URL.
 * header_pairs: header_count pairs, as 2 * header_count texts: name, value,
 *               name, value, ... A name given twice keeps its last value.
 *               The headers are sent in ascending order of their names.
 *               May be NULL when header_count is 0.
 * body, body_len: the body of a "POST", body_len bytes, NUL bytes included,
 *               sent as "application/json" content. May be NULL when
 *               body_len is 0. Ignored for "GET" and "DELETE".
 * status:       receives the status code of the final response; 0 unless
 *               the call returns VARNHOLT_OK.
 * response, response_len: receive the response body, *response_len bytes
 *               (NUL bytes included) followed by a NUL byte that is not
 *               counted, or NULL and 0 unless the call returns VARNHOLT_OK.
 *               An empty body is an empty text, not NULL.
 * error:        receives the failure text, NUL-terminated, for
 *               VARNHOLT_FAILED and VARNHOLT_BAD_ARGUMENT, else NULL.
 *
 * status, response, response_len and error must not be NULL. Returns one of
 * the VARNHOLT_ codes above. */
VARNHOLT_C_API int varnholt_request(const char* method, const char* url,
                                    const char* const* header_pairs,
                                    size_t header_count, const char* body,
                                    size_t body_len, int* status,
                                    char** response, size_t* response_len,
                                    char** error);

/* Releases a text that varnholt_request handed out (*response or *error).
 * NULL is allowed and does nothing. */
VARNHOLT_C_API void varnholt_free(char* text);

#ifdef __cplusplus
}
#endif

#endif /* VARNHOLT_C_H_ */

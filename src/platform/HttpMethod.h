#ifndef VARNHOLT_PLATFORM_HTTPMETHOD_H_
#define VARNHOLT_PLATFORM_HTTPMETHOD_H_

namespace varnholt::platform {

// The request methods the client sends, and what each means on the wire.
enum class HttpMethod { kGet, kPost, kDelete };

// The method's name on the request line ("GET", ...).
constexpr const char* MethodName(HttpMethod method) noexcept {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kDelete:
      return "DELETE";
  }
  return "GET";
}

// Whether the method's request carries content (a body, with its type).
constexpr bool SendsContent(HttpMethod method) noexcept {
  return method == HttpMethod::kPost;
}

// Whether sending the request twice means no more than sending it once
// (RFC 9110, 9.2.2): only such a request may be sent again on its own.
constexpr bool IsIdempotent(HttpMethod method) noexcept {
  return method != HttpMethod::kPost;
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPMETHOD_H_

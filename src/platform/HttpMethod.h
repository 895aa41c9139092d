#ifndef VARNHOLT_PLATFORM_HTTPMETHOD_H_
#define VARNHOLT_PLATFORM_HTTPMETHOD_H_

#include <optional>
#include <string_view>

namespace varnholt::platform {

// The request methods the client sends. Each is a row of kMethods below,
// which is all that the library and both back ends know of a method.
enum class HttpMethod { kGet, kPost, kDelete };

struct MethodTraits {
  HttpMethod method;
  // The method's name on the request line, and as callers name it.
  const char* name;
  // Whether the method's request carries content (a body, with its type).
  bool sendsContent;
  // Whether sending the request twice means no more than sending it once
  // (RFC 9110, 9.2.2): only such a request may be sent again on its own.
  bool idempotent;
};

inline constexpr MethodTraits kMethods[] = {
    {HttpMethod::kGet, "GET", false, true},
    {HttpMethod::kPost, "POST", true, false},
    {HttpMethod::kDelete, "DELETE", false, true},
};

constexpr const MethodTraits& TraitsOf(HttpMethod method) noexcept {
  for (const MethodTraits& traits : kMethods) {
    if (traits.method == method) return traits;
  }
  return kMethods[0];
}

// The method a caller names, compared as a whole and case-sensitively:
// "POST" followed by a NUL and more is no "POST".
inline std::optional<HttpMethod> MethodNamed(std::string_view name) noexcept {
  for (const MethodTraits& traits : kMethods) {
    if (name == traits.name) return traits.method;
  }
  return std::nullopt;
}

constexpr const char* MethodName(HttpMethod method) noexcept {
  return TraitsOf(method).name;
}

constexpr bool SendsContent(HttpMethod method) noexcept {
  return TraitsOf(method).sendsContent;
}

constexpr bool IsIdempotent(HttpMethod method) noexcept {
  return TraitsOf(method).idempotent;
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPMETHOD_H_

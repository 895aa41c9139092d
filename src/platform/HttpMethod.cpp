/*
 * Answers by switch and comparison what a request method is called and how it behaves: POST alone
 * sends content, and POST alone is not idempotent.
 */
#include "platform/HttpMethod.h"

namespace varnholt::platform {

const char* MethodName(HttpMethod method) noexcept {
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

bool SendsContent(HttpMethod method) noexcept {
  return method == HttpMethod::kPost;
}

bool IsIdempotent(HttpMethod method) noexcept {
  return method != HttpMethod::kPost;
}

}  // namespace varnholt::platform

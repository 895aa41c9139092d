#ifndef VARNHOLT_PLATFORM_HTTPREQUEST_H_
#define VARNHOLT_PLATFORM_HTTPREQUEST_H_

#include <string>
#include <vector>

#include "platform/HttpMethod.h"
#include "platform/HttpUrl.h"

namespace varnholt::platform {

// The media type of a request's content, unless the caller names another.
inline constexpr char kJsonContentType[] = "application/json; charset=utf-8";

// A request header as the caller gave it, in UTF-8.
struct HttpHeader {
  std::string name;
  std::string value;
};

using HttpHeaders = std::vector<HttpHeader>;

// A request as it goes on the wire; a redirect turns one into the next
// (RedirectRules.h). The client's headers travel beside it.
struct HttpRequest {
  HttpUrl url;
  HttpMethod method = HttpMethod::kGet;
  const std::string* content = nullptr;  // nullptr: a method without content
  bool withCredentials = true;           // Authorization and Cookie are sent
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HTTPREQUEST_H_

#include "Varnholt.h"

#include "http/RequestExecution.h"

std::pair<int, std::string> Varnholt::doHttpRequestResponse(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers,
    const std::string& body) {
  return varnholt::http::ExecuteRequest(method, url, headers, body);
}

std::pair<int, std::string> Varnholt::doHttpRequestResponse(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers) {
  const std::string body;
  return doHttpRequestResponse(method, url, headers, body);
}

Varnholt& Varnholt::operator=(const Varnholt& /*other*/) { return *this; }

Varnholt& Varnholt::operator=(Varnholt&& /*other*/) noexcept { return *this; }

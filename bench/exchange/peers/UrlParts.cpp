/*
 * Splits a benchmark URL into the pieces the HTTP clients need, and joins scheme, host and port
 * again as the key for reusing connections.
 */
#include "UrlParts.h"

#include <stdexcept>

namespace varnholt_bench {

std::string UrlParts::origin() const {
  return (https ? "https://" : "http://") + host + ":" + std::to_string(port);
}

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts;
  const std::size_t schemeEnd = url.find("://");
  const std::string scheme = url.substr(0, schemeEnd);
  const std::size_t hostStart = schemeEnd + 3;
  const std::size_t colon = url.find(':', hostStart);
  const std::size_t slash = url.find('/', hostStart);
  if (schemeEnd == std::string::npos ||
      (scheme != "http" && scheme != "https") || colon == std::string::npos ||
      slash == std::string::npos || colon > slash) {
    throw std::invalid_argument("not an http[s]://HOST:PORT/PATH URL: " + url);
  }
  parts.https = scheme == "https";
  parts.host = url.substr(hostStart, colon - hostStart);
  parts.port = std::stoi(url.substr(colon + 1, slash - colon - 1));
  parts.target = url.substr(slash);
  return parts;
}

}  // namespace varnholt_bench

#ifndef VARNHOLT_HTTP_REQUESTEXECUTION_H_
#define VARNHOLT_HTTP_REQUESTEXECUTION_H_

#include <map>
#include <string>
#include <utility>

namespace varnholt::http {

// Carries out one HTTP exchange through the platform's client and returns
// (status code, body as narrow text). Throws FailureReport with one of the
// library's failure texts, or passes on a std::exception of its own code
// (std::bad_alloc, for example) unchanged.
std::pair<int, std::string> ExecuteRequest(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers, const std::string& body);

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_REQUESTEXECUTION_H_

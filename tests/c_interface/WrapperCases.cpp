// c-interface-wrapper-cases: the table of C-interface cases
// (CInterfaceCases.h) through VarnholtC.hpp, as a C++ program of another
// toolchain than the library's calls it (built with clang and libc++), and
// then the wrapper's own cases: the NUL bytes that the C interface cannot
// carry, and the overload without a body. The test server and the closed
// port come from VARNHOLT_TEST_HTTP_URL and VARNHOLT_TEST_CLOSED_PORT_URL.
// Closes with "c-interface: N passed, M failed".

#include "VarnholtC.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "CInterfaceCases.h"

#if !defined(_LIBCPP_VERSION)
#error "the wrapper's callers are built with another standard library: libc++"
#endif

namespace {

// What a call through the wrapper gave, in the C interface's terms.
struct Outcome {
  int code;
  int status;
  std::string response;
  std::string error;
};

Outcome Call(const std::string& method, const std::string& url,
             const std::map<std::string, std::string>& headers,
             const std::string* body) {
  try {
    const std::pair<int, std::string> reply =
        body == nullptr
            ? varnholt::doHttpRequestResponse(method, url, headers)
            : varnholt::doHttpRequestResponse(method, url, headers, *body);
    return Outcome{VARNHOLT_OK, reply.first, reply.second, std::string()};
  } catch (const varnholt::Failure& failure) {
    return Outcome{VARNHOLT_FAILED, 0, std::string(), failure.what()};
  } catch (const std::bad_alloc&) {
    return Outcome{VARNHOLT_NO_MEMORY, 0, std::string(), std::string()};
  }
}

// Whether the outcome is the one `expected` describes; prints the case.
bool Report(const char* name, const CInterfaceCase& expected,
            const Outcome& outcome) {
  char why[512];
  const bool ok =
      CInterfaceOutcomeMatches(
          &expected, outcome.code, outcome.status,
          outcome.code == VARNHOLT_OK ? outcome.response.c_str() : nullptr,
          outcome.response.size(),
          outcome.code == VARNHOLT_FAILED ? outcome.error.c_str() : nullptr,
          why, sizeof why) != 0;
  if (ok) {
    std::printf("ok: %s\n", name);
  } else {
    std::printf("FAILED: %s: %s\n", name, why);
  }
  return ok;
}

// The URL of a case of the table.
std::string CaseUrl(const CInterfaceCase& c, const std::string& server,
                    const std::string& closedPort) {
  if (c.target == kTargetClosedPort) return closedPort + c.path;
  if (c.target == kTargetLiteral) return c.path;
  return server + c.path;
}

// The wrapper's own cases: arguments the C table cannot hold.
struct WrapperCase {
  const char* name;
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;
  bool withBody;
  int code;
  const char* holds;
  const char* error;
};

CInterfaceCase Expected(const WrapperCase& c) {
  CInterfaceCase expected;
  std::memset(&expected, 0, sizeof expected);
  expected.code = c.code;
  expected.status = c.code == VARNHOLT_OK ? 200 : 0;
  expected.holds = c.holds;
  expected.error = c.error;
  return expected;
}

}  // namespace

int main() {
  const char* server = std::getenv("VARNHOLT_TEST_HTTP_URL");
  const char* closedPort = std::getenv("VARNHOLT_TEST_CLOSED_PORT_URL");
  if (server == nullptr || closedPort == nullptr) {
    std::fprintf(stderr,
                 "c-interface-wrapper-cases: VARNHOLT_TEST_HTTP_URL and "
                 "VARNHOLT_TEST_CLOSED_PORT_URL name the servers\n");
    return 2;
  }
  unsigned long passed = 0;
  unsigned long failed = 0;
  for (std::size_t index = 0; index < kCInterfaceCaseCount; ++index) {
    const CInterfaceCase& c = kCInterfaceCases[index];
    // The wrapper has no NULL to pass.
    if (CInterfaceCaseHasNoNull(&c) == 0) continue;
    std::map<std::string, std::string> headers;
    for (std::size_t pair = 0; pair < c.header_count; ++pair) {
      headers[c.header_pairs[2 * pair]] = c.header_pairs[2 * pair + 1];
    }
    const std::string body =
        c.body == nullptr ? std::string() : std::string(c.body, c.body_len);
    const bool ok =
        Report(c.name, c,
               Call(c.method, CaseUrl(c, server, closedPort), headers, &body));
    ++(ok ? passed : failed);
  }

  const std::string nul(1, '\0');
  const WrapperCase wrapperCases[] = {
      {"a NUL byte in a header value is sent as %00",
       "GET",
       "/echo",
       {{"X-Nul", "a" + nul + "b"}},
       true,
       VARNHOLT_OK,
       "\r\nX-Nul: a%00b\r\n",
       nullptr},
      {"a method holding a NUL byte is an unknown method",
       "GET" + nul,
       "/echo",
       {},
       true,
       VARNHOLT_FAILED,
       nullptr,
       "Http Request: unknown method"},
      {"a header name holding a NUL byte is no token",
       "GET",
       "/echo",
       {{"X" + nul + "Y", "1"}},
       true,
       VARNHOLT_FAILED,
       nullptr,
       "Http Request: The header name is not valid: it must be a token"},
      {"a URL holding a NUL byte is refused",
       "GET",
       "/echo" + nul + "x",
       {},
       true,
       VARNHOLT_FAILED,
       nullptr,
       "Http Request: The URL holds a NUL character"},
      {"the overload without a body sends an empty POST",
       "POST",
       "/echo",
       {},
       false,
       VARNHOLT_OK,
       "\r\nContent-Length: 0\r\n",
       nullptr},
  };
  const std::string empty;
  for (const WrapperCase& c : wrapperCases) {
    const bool ok = Report(c.name, Expected(c),
                           Call(c.method, server + c.path, c.headers,
                                c.withBody ? &empty : nullptr));
    ++(ok ? passed : failed);
  }
  std::printf("c-interface: %lu passed, %lu failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

// A whole exchange in which the fuzzer's bytes are the server's answer:
// ExecuteRequest("GET", ...) against a server on 127.0.0.1 that replays
// them must return a status and valid text, or fail with a std::exception,
// within its time limit; never crash, hang, leak or trip a sanitizer.
//
// Every request goes through the replay server as the proxy, so that a
// redirect the answer asks for, to whatever host, reaches nothing but
// 127.0.0.1 and resolves no name.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "FuzzCheck.h"
#include "ReplayServer.h"
#include "Utf8Text.h"
#include "http/RequestExecution.h"
#include "platform/HttpClient.h"

namespace {

// Long enough for a chain of 50 redirects on loopback under the sanitizers;
// an answer that stalls ends here.
constexpr std::chrono::milliseconds kTimeLimit{3000};

varnholt_fuzz::ReplayServer& Server() {
  // Never destroyed: its thread serves until the process ends.
  static auto* server = [] {
    auto* started = new varnholt_fuzz::ReplayServer();
    const std::string proxy =
        "http://127.0.0.1:" + std::to_string(started->port());
    for (const char* variable : {"http_proxy", "HTTPS_PROXY", "https_proxy",
                                 "ALL_PROXY", "all_proxy"}) {
      setenv(variable, proxy.c_str(), 1);
    }
    unsetenv("NO_PROXY");
    unsetenv("no_proxy");
    // The C locale: arguments and results are UTF-8.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
      unsetenv(variable);
    }
    varnholt::platform::HttpClient::setTimeLimitForTesting(kTimeLimit);
    return started;
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  varnholt_fuzz::ReplayServer& server = Server();
  server.setAnswer(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const auto [status, body] = varnholt::http::ExecuteRequest(
        "GET", "http://replay.invalid/resource", {}, "");
    FUZZ_CHECK(status >= 0);
    FUZZ_CHECK(varnholt_fuzz::IsValidUtf8(body));
  } catch (const std::exception& failure) {
    FUZZ_CHECK(std::string(failure.what()).rfind("Http", 0) == 0);
  }
  return 0;
}

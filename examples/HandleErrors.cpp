// What a caller does with the outcome of a call. A status of 4xx or 5xx is
// not a failure of the call: it comes back with the server's body, and the
// caller decides. Only when no response arrived (no connection, a
// certificate that does not verify, the time limit, ...) does the call throw,
// and what() says why.
//
//   handle-errors https://api.example.com/items/7
//
// Exit status: 0 on success, 3 for a 4xx (our request was wrong: do not
// repeat it as it is), 4 for a 5xx (the service failed: worth a later retry),
// 1 when no response arrived.

#include <Varnholt.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitNoResponse = 1;
constexpr int kExitClientError = 3;
constexpr int kExitServerError = 4;

int Report(int status, const std::string& body) {
  if (status >= 500) {
    std::cerr << "the service failed with " << status
              << ", try again later: " << body << '\n';
    return kExitServerError;
  }
  if (status >= 400) {
    std::cerr << "the service refused the request with " << status << ": "
              << body << '\n';
    return kExitClientError;
  }
  std::cout << "ok " << status << ": " << body << '\n';
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: handle-errors URL\n";
    return 2;
  }
  std::pair<int, std::string> reply;
  try {
    reply = Varnholt::doHttpRequestResponse("GET", argv[1], {});
  } catch (const std::exception& failure) {
    std::cerr << "no response: " << failure.what() << '\n';
    return kExitNoResponse;
  }
  return Report(reply.first, reply.second);
}

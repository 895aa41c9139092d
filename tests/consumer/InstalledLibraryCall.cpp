// A program of a library user, built out of the project's tree against the
// installed header and library only. It shows that the exported operations
// link and run: "not a url" has no scheme, so the call fails with the
// client's reason before anything is sent.

#include <Varnholt.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

int main() {
  Varnholt target;
  Varnholt source;
  if (&(target = source) != &target ||
      &(target = std::move(source)) != &target) {
    std::fprintf(stderr, "an assignment operator did not return *this\n");
    return 1;
  }
  try {
    const std::pair<int, std::string> reply =
        Varnholt::doHttpRequestResponse("GET", "not a url", {});
    std::fprintf(stderr, "expected a failure, got status %d\n", reply.first);
    return 1;
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    if (text.rfind("Http Request: ", 0) != 0) {
      std::fprintf(stderr, "unexpected failure text: %s\n", text.c_str());
      return 1;
    }
    std::printf("the installed library answered: %s\n", text.c_str());
  }
  return 0;
}

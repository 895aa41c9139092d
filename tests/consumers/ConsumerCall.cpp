// A program of a library user, built out of the project's tree in each of
// the ways a user can build against Varnholt (find-package/, pkg-config,
// add-subdirectory/). It makes one real call, a GET of the test service's
// /items, and checks the answer; it also uses the exported assignment
// operators, so that all four exported operations must link.
//
//   consumer-call http://127.0.0.1:PORT/items

#include <Varnholt.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer-call URL\n");
    return 2;
  }
  Varnholt target;
  Varnholt source;
  if (&(target = source) != &target ||
      &(target = std::move(source)) != &target) {
    std::fprintf(stderr, "an assignment operator did not return *this\n");
    return 1;
  }
  const std::string expectedBody =
      R"([{"id":1,"name":"gear"},{"id":2,"name":"spring"}])";
  std::pair<int, std::string> reply;
  try {
    reply = Varnholt::doHttpRequestResponse("GET", argv[1], {});
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "the call failed: %s\n", failure.what());
    return 1;
  }
  if (reply.first != 200 || reply.second != expectedBody) {
    std::fprintf(stderr, "expected 200 %s\n     got %d %s\n",
                 expectedBody.c_str(), reply.first, reply.second.c_str());
    return 1;
  }
  std::printf("GET %s answered 200 with the expected body\n", argv[1]);
  return 0;
}

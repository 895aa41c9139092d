// The shortest use of the library: GET a URL, print the status code and the
// body.
//
//   simple-get https://api.example.com/items

#include <Varnholt.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: simple-get URL\n";
    return 2;
  }
  try {
    const auto [status, body] = Varnholt::doHttpRequestResponse(
        "GET", argv[1], {{"Accept", "application/json"}});
    std::cout << status << '\n' << body << '\n';
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
  return 0;
}

// The exchange of the class Varnholt for C++ programs built with any
// compiler and standard library (MSVC, clang with libc++, ...): a header of
// inline functions over the C interface (varnholt_c.h), compiled with the
// caller's own toolchain, so that no standard-library object crosses into
// the library.
//
//   try {
//     std::pair<int, std::string> reply = varnholt::doHttpRequestResponse(
//         "GET", "https://api.example.com/items", {{"Accept",
//         "application/json"}});
//     if (reply.first == 200) use(reply.second);
//   } catch (const varnholt::Failure& failure) {
//     report(failure.what());  // e.g. "Http Request: Could not resolve host:
//     ..."
//   }
//
// The parameters, the result and the failure texts are those of
// Varnholt::doHttpRequestResponse (Varnholt.h). A failure throws
// varnholt::Failure, a std::runtime_error; memory running out in the
// library throws std::bad_alloc. A NUL byte, which the C interface cannot
// carry inside a text, is handled as the class handles it: in a header
// value it is sent as "%00"; a method or a header name holding one is
// refused by the library with the class's own text; a URL holding one is
// refused here, with the class's text, before anything else is looked at.
// Needs C++11 and the C library (Varnholt::VarnholtC, pkg-config varnholt-c).

#ifndef VARNHOLT_C_HPP_
#define VARNHOLT_C_HPP_

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "varnholt_c.h"

namespace varnholt {

// What a failed exchange throws; what() is the failure text.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

namespace c_interface {

// Releases what the C interface handed out.
struct Release {
  void operator()(char* text) const noexcept { varnholt_free(text); }
};
using HandedOut = std::unique_ptr<char, Release>;

// `text` with each NUL byte replaced by `replacement`.
inline std::string ReplacedNul(const std::string& text,
                               const char* replacement) {
  std::string replaced;
  for (std::string::size_type at = 0; at < text.size(); ++at) {
    if (text[at] == '\0') {
      replaced += replacement;
    } else {
      replaced += text[at];
    }
  }
  return replaced;
}

// The texts that cross the C interface for one call; a text holding a NUL
// byte crosses as a copy that stands in for it (see the top of this file).
class Arguments {
 public:
  Arguments(const std::string& method,
            const std::map<std::string, std::string>& headers) {
    // The copies must not move once their texts are pointed to.
    copies_.reserve(1 + 2 * headers.size());
    method_ = Held(method, "\x01");
    pairs_.reserve(2 * headers.size());
    for (std::map<std::string, std::string>::const_iterator header =
             headers.begin();
         header != headers.end(); ++header) {
      // \x01 keeps a name that held a NUL byte from being a token.
      pairs_.push_back(Held(header->first, "\x01"));
      pairs_.push_back(Held(header->second, "%00"));
    }
  }

  const char* method() const { return method_; }
  const char* const* pairs() const {
    return pairs_.empty() ? nullptr : &pairs_[0];
  }
  std::size_t pairCount() const { return pairs_.size() / 2; }

 private:
  const char* Held(const std::string& text, const char* nulReplacement) {
    if (text.find('\0') == std::string::npos) return text.c_str();
    copies_.push_back(ReplacedNul(text, nulReplacement));
    return copies_.back().c_str();
  }

  std::vector<std::string> copies_;
  const char* method_;
  std::vector<const char*> pairs_;
};

}  // namespace c_interface

// Performs one HTTP exchange and blocks until it has completed or failed;
// see Varnholt::doHttpRequestResponse. Throws varnholt::Failure, or
// std::bad_alloc where memory runs out.
inline std::pair<int, std::string> doHttpRequestResponse(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers,
    const std::string& body) {
  if (url.find('\0') != std::string::npos) {
    throw Failure("Http Request: The URL holds a NUL character");
  }
  const c_interface::Arguments arguments(method, headers);
  int status = 0;
  char* response = nullptr;
  std::size_t responseLength = 0;
  char* error = nullptr;
  const int code = varnholt_request(
      arguments.method(), url.c_str(), arguments.pairs(), arguments.pairCount(),
      body.data(), body.size(), &status, &response, &responseLength, &error);
  const c_interface::HandedOut responseText(response);
  const c_interface::HandedOut errorText(error);
  if (code == VARNHOLT_OK) {
    return std::pair<int, std::string>(
        status, std::string(responseText.get(), responseLength));
  }
  if (code == VARNHOLT_NO_MEMORY) throw std::bad_alloc();
  throw Failure(errorText ? errorText.get()
                          : "Http Request: the C interface gave no reason");
}

// The same exchange with an empty body: a "POST" sends empty JSON content.
inline std::pair<int, std::string> doHttpRequestResponse(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers) {
  return doHttpRequestResponse(method, url, headers, std::string());
}

}  // namespace varnholt

#endif  // VARNHOLT_C_HPP_

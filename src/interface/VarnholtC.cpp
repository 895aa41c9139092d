// The C interface: the exchange of the class Varnholt, reached through C
// types only. Every exception is caught here; what leaves is a return code
// and texts in memory that varnholt_free releases.

#include "varnholt_c.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "Varnholt.h"

namespace {

// A copy of `length` bytes of `data`, followed by a NUL byte, in memory
// that varnholt_free releases; nullptr when memory runs out.
char* CopyOut(const char* data, std::size_t length) noexcept {
  if (length == SIZE_MAX) return nullptr;
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, data, length);
  copy[length] = '\0';
  return copy;
}

// Hands out a failure text with the code that goes with it: VARNHOLT_NO_MEMORY
// where even the text cannot be copied.
int Fail(int code, const char* text, char** error) noexcept {
  *error = CopyOut(text, std::strlen(text));
  return *error == nullptr ? VARNHOLT_NO_MEMORY : code;
}

// The failure texts of VARNHOLT_BAD_ARGUMENT, which say what is wrong with
// which argument.
int Refuse(const std::string& problem, char** error) {
  return Fail(VARNHOLT_BAD_ARGUMENT, ("Http Request: " + problem).c_str(),
              error);
}

// Whether the pairs and the body can be read as the C interface describes
// them; where not, says which argument is at fault.
int CheckInputs(const char* method, const char* url,
                const char* const* header_pairs, std::size_t header_count,
                const char* body, std::size_t body_len, char** error) {
  if (method == nullptr) return Refuse("method is NULL", error);
  if (url == nullptr) return Refuse("url is NULL", error);
  if (header_count > 0 && header_pairs == nullptr) {
    return Refuse("header_pairs is NULL but header_count is " +
                      std::to_string(header_count),
                  error);
  }
  // No array of pairs can be that long; the check keeps 2 * header_count
  // from wrapping round.
  if (header_count > SIZE_MAX / (2 * sizeof(const char*))) {
    return Refuse("header_count is too large", error);
  }
  for (std::size_t pair = 0; pair < header_count; ++pair) {
    if (header_pairs[2 * pair] == nullptr) {
      return Refuse(
          "the name of header pair " + std::to_string(pair) + " is NULL",
          error);
    }
    if (header_pairs[2 * pair + 1] == nullptr) {
      return Refuse(
          "the value of header pair " + std::to_string(pair) + " is NULL",
          error);
    }
  }
  if (body == nullptr && body_len > 0) {
    return Refuse("body is NULL but body_len is " + std::to_string(body_len),
                  error);
  }
  return VARNHOLT_OK;
}

}  // namespace

extern "C" int varnholt_request(const char* method, const char* url,
                                const char* const* header_pairs,
                                std::size_t header_count, const char* body,
                                std::size_t body_len, int* status,
                                char** response, std::size_t* response_len,
                                char** error) {
  if (error == nullptr) return VARNHOLT_BAD_ARGUMENT;
  *error = nullptr;
  // Naming a bad argument takes memory too: it is inside the try.
  try {
    if (status == nullptr) return Refuse("status is NULL", error);
    if (response == nullptr) return Refuse("response is NULL", error);
    if (response_len == nullptr) return Refuse("response_len is NULL", error);
    *status = 0;
    *response = nullptr;
    *response_len = 0;
    const int checked = CheckInputs(method, url, header_pairs, header_count,
                                    body, body_len, error);
    if (checked != VARNHOLT_OK) return checked;

    std::map<std::string, std::string> headers;
    for (std::size_t pair = 0; pair < header_count; ++pair) {
      headers[header_pairs[2 * pair]] = header_pairs[2 * pair + 1];
    }
    const std::pair<int, std::string> reply = Varnholt::doHttpRequestResponse(
        method, url, headers,
        body_len > 0 ? std::string(body, body_len) : std::string());
    char* text = CopyOut(reply.second.data(), reply.second.size());
    if (text == nullptr) return VARNHOLT_NO_MEMORY;
    *status = reply.first;
    *response = text;
    *response_len = reply.second.size();
    return VARNHOLT_OK;
  } catch (const std::bad_alloc&) {
    return VARNHOLT_NO_MEMORY;
  } catch (const std::exception& failure) {
    return Fail(VARNHOLT_FAILED, failure.what(), error);
  } catch (...) {
    return Fail(VARNHOLT_FAILED, "Http Request: unknown exception", error);
  }
}

extern "C" void varnholt_free(char* text) { std::free(text); }

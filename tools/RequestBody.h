// Where the varnholt tool takes a request body from: the -d argument itself,
// a file (@FILE) or stdin (@-).

#ifndef VARNHOLT_TOOLS_REQUESTBODY_H_
#define VARNHOLT_TOOLS_REQUESTBODY_H_

#include <stdexcept>
#include <string>

namespace varnholt::tool {

// A body file or stdin that could not be read; what() names it and why.
class BodyReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the body that `source` stands for, byte for byte: the bytes of
// FILE for "@FILE", all of stdin for "@-", else `source` itself.
// Throws BodyReadError.
std::string ReadRequestBody(const std::string& source);

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_REQUESTBODY_H_

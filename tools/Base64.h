// Base64 (RFC 4648, with padding, on one line) for the -u option's Basic
// Authorization header, from the platform's own library: OpenSSL's
// EVP_EncodeBlock on POSIX systems, CryptBinaryToStringA on Windows.

#ifndef VARNHOLT_TOOLS_BASE64_H_
#define VARNHOLT_TOOLS_BASE64_H_

#include <string>

namespace varnholt::tool {

// The Base64 form of `bytes`. Throws std::runtime_error when the platform's
// encoder fails (it fails only on allocation or for more than 2 GiB).
std::string EncodeBase64(const std::string& bytes);

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_BASE64_H_

/*
 * Encodes bytes as Base64 with the platform's encoder and returns the text without a line break or
 * a terminating NUL. Both branches size a buffer with room for the NUL, let the encoder fill it,
 * and then cut it to the length reported.
 */
#include "Base64.h"

#include <limits>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
// windows.h first: wincrypt.h needs its types.
#include <wincrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace varnholt::tool {

std::string EncodeBase64(const std::string& bytes) {
  // Keeps the encoded length within an int: the limit is 1610612730 bytes, which become 2147483640
  // characters.
  if (bytes.size() >
      static_cast<std::size_t>(std::numeric_limits<int>::max() / 4 * 3 - 3)) {
    throw std::runtime_error("too long to encode in Base64");
  }
  if (bytes.empty()) return std::string();
#if defined(_WIN32)
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;  // with the terminating NUL
  // With no buffer, this call just reports the size needed.
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &length) ||
      length == 0) {
    throw std::runtime_error("CryptBinaryToStringA failed");
  }
  std::string encoded(length, '\0');
  if (!CryptBinaryToStringA(data, size, flags, encoded.data(), &length)) {
    throw std::runtime_error("CryptBinaryToStringA failed");
  }
  encoded.resize(length);  // now without the NUL
  return encoded;
#else
  // Four characters for every three bytes begun, and EVP_EncodeBlock's NUL.
  std::string encoded((bytes.size() + 2) / 3 * 4 + 1, '\0');
  // The count returned leaves out the NUL: 4 bytes get a buffer of 9 and return 8.
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  if (length < 0) throw std::runtime_error("EVP_EncodeBlock failed");
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
#endif
}

}  // namespace varnholt::tool

// Compressors for the tests of compressed responses: each gives the bytes of
// a body in one Content-Encoding, made with the encoders' own libraries.

#ifndef VARNHOLT_TESTS_SUPPORT_COMPRESS_H_
#define VARNHOLT_TESTS_SUPPORT_COMPRESS_H_

#include <string>

namespace varnholt_test {

std::string Gzip(const std::string& text);
// zlib framing: what HTTP calls "deflate".
std::string Zlib(const std::string& text);
// Raw deflate data, which some servers send as "deflate".
std::string RawDeflate(const std::string& text);
std::string Brotli(const std::string& text);
// One frame that carries a checksum of its content.
std::string Zstd(const std::string& text);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_COMPRESS_H_

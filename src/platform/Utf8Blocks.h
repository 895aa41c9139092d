#ifndef VARNHOLT_PLATFORM_UTF8BLOCKS_H_
#define VARNHOLT_PLATFORM_UTF8BLOCKS_H_

#include <cstddef>

namespace varnholt::platform {

// Validates UTF-8 thirty-two bytes at a time where the processor allows it
// (AVX2: the lookup-table method of Keiser and Lemire). Returns a length
// n <= size such that text[0, n) is well-formed and ends between two
// characters; n stops short of the first ill-formed sequence, possibly by up
// to a block, and is 0 where the processor has no such instructions. The
// byte-wise validation goes on from n.
std::size_t ValidatedBlocksLength(const unsigned char* text,
                                  std::size_t size) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_UTF8BLOCKS_H_

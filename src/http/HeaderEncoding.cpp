#include "http/HeaderEncoding.h"

#include <cstddef>

namespace varnholt::http {
namespace {

// The escape of each control byte 0x00 to 0x1F: "%" and two lowercase hex
// digits. Entry 9 (the tab) is never used: the tab is copied.
constexpr const char* _headerEncodingTable[32] = {
    "%00", "%01", "%02", "%03", "%04", "%05", "%06", "%07",
    "%08", "%09", "%0a", "%0b", "%0c", "%0d", "%0e", "%0f",
    "%10", "%11", "%12", "%13", "%14", "%15", "%16", "%17",
    "%18", "%19", "%1a", "%1b", "%1c", "%1d", "%1e", "%1f"};

constexpr char kDeleteEscape[] = "%7f";
constexpr std::size_t kEscapeLength = 3;

bool NeedsEscape(unsigned char c) noexcept {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

}  // namespace

std::string Encode(std::string input) {
  const std::size_t size = input.size();
  std::size_t first = 0;
  while (first < size && !NeedsEscape(static_cast<unsigned char>(input[first]))) {
    ++first;
  }
  // Most values hold nothing to escape: they are returned as they came.
  if (first == size) return input;

  std::string result;
  result.reserve(size + 2 * (size - first));
  result.append(input, 0, first);
  std::size_t runStart = first;
  for (std::size_t i = first; i < size; ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (!NeedsEscape(c)) continue;
    result.append(input, runStart, i - runStart);
    result.append(c == 0x7F ? kDeleteEscape : _headerEncodingTable[c],
                  kEscapeLength);
    runStart = i + 1;
  }
  result.append(input, runStart, size - runStart);
  return result;
}

}  // namespace varnholt::http

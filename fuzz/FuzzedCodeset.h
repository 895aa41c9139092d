// The codesets that the text conversion fuzzers choose among with one byte
// of their input: single-byte, multi-byte and UTF-16 encodings.

#ifndef VARNHOLT_FUZZ_FUZZEDCODESET_H_
#define VARNHOLT_FUZZ_FUZZEDCODESET_H_

#include <cstdint>

namespace varnholt_fuzz {

enum class Width { kSingleByte, kMultiByte, kUtf8, kUtf16 };

struct FuzzedCodeset {
  const char* name;
  Width width;
};

inline FuzzedCodeset ChooseCodeset(std::uint8_t choice) {
  static const FuzzedCodeset codesets[] = {
      {"UTF-8", Width::kUtf8},
      {"ISO-8859-1", Width::kSingleByte},
      {"WINDOWS-1252", Width::kSingleByte},
      {"SHIFT_JIS", Width::kMultiByte},
      {"UTF-16LE", Width::kUtf16},
  };
  return codesets[choice % (sizeof codesets / sizeof codesets[0])];
}

}  // namespace varnholt_fuzz

#endif  // VARNHOLT_FUZZ_FUZZEDCODESET_H_

// MultiByteToUnicode on arbitrary bytes in a codeset that the first byte
// chooses: it never fails for a supported codeset, and its text is valid
// UTF-8. A single-byte codeset gives one character per byte (U+FFFD for a
// byte it leaves undefined); valid UTF-8 comes back as it is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzedCodeset.h"
#include "Utf8Text.h"
#include "platform/TextCodec.h"

using varnholt_fuzz::Width;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const varnholt_fuzz::FuzzedCodeset codeset =
      varnholt_fuzz::ChooseCodeset(data[0]);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string text =
      varnholt::platform::MultiByteToUnicode(
          bytes, varnholt::platform::TextEncoding::Named(codeset.name))
          .utf8();

  FUZZ_CHECK(varnholt_fuzz::IsValidUtf8(text));
  if (codeset.width == Width::kSingleByte) {
    FUZZ_CHECK(varnholt_fuzz::CharacterCount(text) == bytes.size());
  }
  if (codeset.width == Width::kUtf8 && varnholt_fuzz::IsValidUtf8(bytes)) {
    FUZZ_CHECK(text == bytes);
  }
  return 0;
}

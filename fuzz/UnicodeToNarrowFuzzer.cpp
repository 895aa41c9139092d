// UnicodeToMultiByte on arbitrary text (the input's bytes taken as UTF-8,
// ill-formed parts replaced) in a codeset that the first byte chooses: it
// never fails for a supported codeset; a single-byte codeset gives one byte
// per character ("?" for one it cannot represent), UTF-16 two or four, UTF-8
// the text itself; and what comes out reads back as valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "FuzzedCodeset.h"
#include "Utf8Text.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"

using varnholt_fuzz::Width;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const varnholt_fuzz::FuzzedCodeset codeset =
      varnholt_fuzz::ChooseCodeset(data[0]);
  const varnholt::platform::UnicodeString text = varnholt::platform::DecodeUtf8(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string& utf8 = text.utf8();
  const std::size_t characters = varnholt_fuzz::CharacterCount(utf8);

  const std::optional<std::string> narrow =
      varnholt::platform::UnicodeToMultiByte(
          text, varnholt::platform::TextEncoding::Named(codeset.name));

  FUZZ_CHECK(narrow.has_value());
  switch (codeset.width) {
    case Width::kUtf8:
      FUZZ_CHECK(*narrow == utf8);
      break;
    case Width::kSingleByte:
      FUZZ_CHECK(narrow->size() == characters);
      break;
    case Width::kMultiByte:
      FUZZ_CHECK(narrow->size() >= characters &&
                 narrow->size() <= 2 * characters);
      break;
    case Width::kUtf16:
      FUZZ_CHECK(narrow->size() % 2 == 0 && narrow->size() >= 2 * characters &&
                 narrow->size() <= 4 * characters);
      break;
  }
  const std::string readBack =
      varnholt::platform::MultiByteToUnicode(
          *narrow, varnholt::platform::TextEncoding::Named(codeset.name))
          .utf8();
  FUZZ_CHECK(varnholt_fuzz::IsValidUtf8(readBack));
  if (codeset.width == Width::kUtf16) FUZZ_CHECK(readBack == utf8);
  return 0;
}

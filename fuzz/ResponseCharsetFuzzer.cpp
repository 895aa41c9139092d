// DecodeResponseBody on an arbitrary Content-Type and body (the first byte
// says how many of the following bytes make up the Content-Type): it either
// returns valid UTF-8 or refuses the charset with a PlatformException.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Utf8Text.h"
#include "platform/PlatformException.h"
#include "platform/ResponseText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  const std::size_t split = data[0] < rest.size() ? data[0] : rest.size();
  const std::string contentType(rest.substr(0, split));
  std::string body(rest.substr(split));

  try {
    const std::string text =
        varnholt::platform::DecodeResponseBody(std::move(body), contentType)
            .utf8();
    FUZZ_CHECK(varnholt_fuzz::IsValidUtf8(text));
  } catch (const varnholt::platform::PlatformException& refused) {
    FUZZ_CHECK(varnholt_fuzz::IsValidUtf8(refused.message().utf8()));
  }
  return 0;
}

#include "http/TextConversion.h"

#include <optional>
#include <utility>

#include "platform/CodePages.h"
#include "platform/PlatformException.h"
#include "platform/TextCodec.h"

namespace varnholt::http {

const char* const kConversionFailureMessage =
    "Conversion from WideChar to MultiByte failed.  Please check the content "
    "of the string and/or locale settings.";

NarrowTextReader::NarrowTextReader()
    : systemEncoding_(platform::SystemEncoding()) {}

platform::UnicodeString NarrowTextReader::read(
    const std::string& narrow) const {
  return platform::MultiByteToUnicode(narrow, systemEncoding_);
}

std::string UnicodeToNarrow(platform::UnicodeString text) {
  std::optional<std::string> narrow =
      platform::UnicodeToMultiByte(std::move(text), platform::ThreadEncoding());
  if (!narrow) throw platform::PlatformError(kConversionFailureMessage);
  return std::move(*narrow);
}

}  // namespace varnholt::http

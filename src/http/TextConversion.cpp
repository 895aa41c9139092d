#include "http/TextConversion.h"

#include <optional>
#include <utility>

#include "platform/CodePages.h"
#include "platform/PlatformException.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"

namespace varnholt::http {

const char* const kConversionFailureMessage =
    "Conversion from WideChar to MultiByte failed.  Please check the content "
    "of the string and/or locale settings.";

NarrowText::NarrowText()
    : systemEncoding_(platform::SystemEncoding()),
      threadEncoding_(platform::ThreadEncoding(systemEncoding_)) {}

platform::UnicodeString NarrowText::read(std::string narrow) const {
  return platform::MultiByteToUnicode(std::move(narrow), systemEncoding_);
}

platform::UnicodeText NarrowText::readBorrowing(
    const std::string& narrow) const {
  if (systemEncoding_.namesUtf8() &&
      platform::ValidUtf8PrefixLength(narrow) == narrow.size()) {
    return platform::UnicodeText::borrowingValidUtf8(narrow);
  }
  return platform::UnicodeText(read(narrow));
}

std::string NarrowText::write(platform::UnicodeString text) const {
  std::optional<std::string> narrow =
      platform::UnicodeToMultiByte(std::move(text), threadEncoding_);
  if (!narrow) throw platform::PlatformError(kConversionFailureMessage);
  return std::move(*narrow);
}

}  // namespace varnholt::http

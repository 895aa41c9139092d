#include "platform/CodePages.h"

namespace varnholt::platform {

// On Windows the two narrow encodings are the system's ANSI code page and
// the calling thread's one. They are not looked up here: the text
// conversions hand CP_ACP and CP_THREAD_ACP to Windows, which resolves them
// at the moment of the conversion.
TextEncoding SystemEncoding() { return TextEncoding::System(std::string()); }

TextEncoding ThreadEncoding(const TextEncoding& /*systemEncoding*/) {
  return TextEncoding::Thread(std::string());
}

}  // namespace varnholt::platform

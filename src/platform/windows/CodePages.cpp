#include "platform/CodePages.h"

#include "platform/windows/CharsetCodePages.h"

namespace varnholt::platform {

// On Windows the two narrow encodings are the system's ANSI code page and
// the calling thread's one. They are named, not looked up, here: the text
// conversions hand CP_ACP and CP_THREAD_ACP to Windows, which resolves them
// at the moment of the conversion.
std::string SystemCodeset() { return kAnsiCodePageName; }

std::string ThreadCodeset() { return kThreadAnsiCodePageName; }

}  // namespace varnholt::platform

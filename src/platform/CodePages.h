#ifndef VARNHOLT_PLATFORM_CODEPAGES_H_
#define VARNHOLT_PLATFORM_CODEPAGES_H_

#include "platform/TextEncoding.h"

namespace varnholt::platform {

// The system's narrow encoding. On POSIX systems the codeset of the locale
// that the environment names (LC_ALL, LC_CTYPE, LANG, as
// setlocale(LC_CTYPE, "") would choose), read without changing the
// process's locale; "UTF-8" where that locale is C or POSIX, or cannot be
// loaded. On Windows the system's ANSI code page (CP_ACP), which Windows
// resolves when it converts.
TextEncoding SystemEncoding();

// The calling thread's narrow encoding. On POSIX systems the codeset of the
// thread's current locale (uselocale), or systemEncoding (what
// SystemEncoding returned, so that one call reads the environment once)
// where that locale is C or POSIX. On Windows the thread's ANSI code page
// (CP_THREAD_ACP).
TextEncoding ThreadEncoding(const TextEncoding& systemEncoding);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_CODEPAGES_H_

#ifndef VARNHOLT_PLATFORM_CODEPAGES_H_
#define VARNHOLT_PLATFORM_CODEPAGES_H_

#include <string>

namespace varnholt::platform {

// The system's narrow encoding: the codeset of the locale that the
// environment names (LC_ALL, LC_CTYPE, LANG, as setlocale(LC_CTYPE, "")
// would choose), read without changing the process's locale. "UTF-8" where
// that locale is C or POSIX, or cannot be loaded.
std::string SystemCodeset();

// The calling thread's narrow encoding: the codeset of the thread's current
// locale (uselocale), or SystemCodeset() where that locale is C or POSIX.
std::string ThreadCodeset();

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_CODEPAGES_H_

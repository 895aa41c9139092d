#include "platform/CodePages.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace varnholt::platform {
namespace {

constexpr char kUtf8[] = "UTF-8";

bool IsCOrPosix(std::string_view name) noexcept {
  return name.empty() || name == "C" || name == "POSIX";
}

// The locale name that setlocale(LC_CTYPE, "") would take from the
// environment.
std::string EnvironmentLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string();
}

std::string LoadCodeset(const std::string& localeName) {
  locale_t locale = newlocale(LC_CTYPE_MASK, localeName.c_str(), nullptr);
  // A locale that cannot be loaded leaves setlocale at "C", which counts as
  // UTF-8.
  if (locale == nullptr) return kUtf8;
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

// The codeset of the locale looked up last. The environment is the
// process's, so one answer serves every thread, a new one included.
struct LastCodeset {
  std::mutex mutex;
  std::string name;  // guarded by mutex, as are the others
  std::string path;
  std::string codeset;
};

// The system's codeset (see SystemEncoding).
std::string SystemCodeset() {
  const std::string name = EnvironmentLocaleName();
  if (IsCOrPosix(name)) return kUtf8;
  // Loading a locale reads files; remember the answer until the environment
  // names another locale or locale path. Never destroyed, so that a call
  // at the end of the process's life still finds it.
  static auto* const last = new LastCodeset();
  const char* path = std::getenv("LOCPATH");
  const std::string_view localePath = path == nullptr ? "" : path;
  // Loaded under the lock too, so that threads that start together load
  // it once.
  const std::lock_guard<std::mutex> lock(last->mutex);
  if (last->codeset.empty() || name != last->name || localePath != last->path) {
    last->codeset = LoadCodeset(name);
    last->name = name;
    last->path = localePath;
  }
  return last->codeset;
}

}  // namespace

TextEncoding SystemEncoding() { return TextEncoding::System(SystemCodeset()); }

TextEncoding ThreadEncoding() {
  // nl_langinfo answers for the calling thread's locale (uselocale), or the
  // global one where the thread has none of its own.
  const std::string_view name = nl_langinfo(_NL_LOCALE_NAME(LC_CTYPE));
  if (IsCOrPosix(name)) return TextEncoding::Thread(SystemCodeset());
  return TextEncoding::Thread(nl_langinfo(CODESET));
}

}  // namespace varnholt::platform

#include "platform/CodePages.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

#include "platform/posix/ThreadState.h"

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

// The codeset of the locale a thread looked up last.
struct LastCodeset {
  std::string name;
  std::string path;
  std::string codeset;
};

}  // namespace

std::string SystemCodeset() {
  const std::string name = EnvironmentLocaleName();
  if (IsCOrPosix(name)) return kUtf8;
  // Loading a locale reads files; remember the answer for this thread until
  // the environment names another locale or locale path.
  const char* path = std::getenv("LOCPATH");
  const std::string localePath = path == nullptr ? "" : path;
  LastCodeset* last = ThreadState<LastCodeset>();
  if (last == nullptr) return LoadCodeset(name);
  if (last->codeset.empty() || name != last->name || localePath != last->path) {
    last->codeset = LoadCodeset(name);
    last->name = name;
    last->path = localePath;
  }
  return last->codeset;
}

std::string ThreadCodeset() {
  // nl_langinfo answers for the calling thread's locale (uselocale), or the
  // global one where the thread has none of its own.
  const std::string_view name = nl_langinfo(_NL_LOCALE_NAME(LC_CTYPE));
  if (IsCOrPosix(name)) return SystemCodeset();
  return nl_langinfo(CODESET);
}

}  // namespace varnholt::platform

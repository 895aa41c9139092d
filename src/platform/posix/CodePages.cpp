#include "platform/CodePages.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {
namespace {

constexpr char kUtf8[] = "UTF-8";

bool IsCOrPosix(std::string_view name) noexcept {
  return name.empty() || name == "C" || name == "POSIX";
}

// The locale name that setlocale(LC_CTYPE, "") would take from the
// environment.
std::string_view EnvironmentLocaleName() noexcept {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string_view();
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

// The codeset of one locale name and locale path, once loaded. Loading a
// locale reads files, so each answer is kept: the environment is the
// process's, so one answer serves every thread, a new one included.
struct LoadedCodeset {
  std::string name;
  std::string path;
  std::string codeset;
  const LoadedCodeset* next;
};

// Every codeset loaded so far, newest first: one entry for each locale name
// and path the environment has named, so the list stays as short as the
// program's own choices. Entries are never changed or freed once published,
// so readers walk the list without a lock, and a call at the end of the
// process's life still finds them.
std::atomic<const LoadedCodeset*> _loadedCodesets{nullptr};

const LoadedCodeset* FindLoaded(std::string_view name,
                                std::string_view path) noexcept {
  for (const LoadedCodeset* entry =
           _loadedCodesets.load(std::memory_order_acquire);
       entry != nullptr; entry = entry->next) {
    if (entry->name == name && entry->path == path) return entry;
  }
  return nullptr;
}

// The system's codeset (see SystemEncoding).
const std::string& SystemCodeset() {
  static const NeverDestroyed<std::string> utf8(kUtf8);
  const std::string_view name = EnvironmentLocaleName();
  if (IsCOrPosix(name)) return *utf8;
  const char* path = std::getenv("LOCPATH");
  const std::string_view localePath = path == nullptr ? "" : path;
  if (const LoadedCodeset* loaded = FindLoaded(name, localePath)) {
    return loaded->codeset;
  }
  // Loaded under a lock, so that threads that start together load it once.
  static NeverDestroyed<ForkSafeMutex> loadMutex;
  const std::lock_guard<std::mutex> lock(*loadMutex);
  if (const LoadedCodeset* loaded = FindLoaded(name, localePath)) {
    return loaded->codeset;
  }
  const std::string localeName(name);
  auto* entry = new LoadedCodeset{
      localeName, std::string(localePath), LoadCodeset(localeName),
      _loadedCodesets.load(std::memory_order_relaxed)};
  _loadedCodesets.store(entry, std::memory_order_release);
  return entry->codeset;
}

}  // namespace

TextEncoding SystemEncoding() { return TextEncoding::System(SystemCodeset()); }

TextEncoding ThreadEncoding(const TextEncoding& systemEncoding) {
  // nl_langinfo answers for the calling thread's locale (uselocale), or the
  // global one where the thread has none of its own.
  const std::string_view name = nl_langinfo(_NL_LOCALE_NAME(LC_CTYPE));
  if (IsCOrPosix(name)) return TextEncoding::Thread(systemEncoding.name());
  return TextEncoding::Thread(nl_langinfo(CODESET));
}

}  // namespace varnholt::platform

/*
 * Builds a Latin-1 locale with the localedef program and lets a thread switch to a locale found
 * through LOCPATH. GetLatin1Locale() runs the build on first use and keeps the result in a static,
 * whose destructor removes the directory. ScopedThreadLocale loads a locale by name and directory,
 * and gives the thread its former one back at the end.
 */
#include "LocaleSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "EnvironmentOverride.h"

namespace varnholt_test {
namespace {

// Owns the scratch directory so that it goes when the program ends.
struct ScratchLocale {
  Latin1Locale locale;
  ~ScratchLocale() {
    std::error_code ignored;
    if (!locale.path.empty()) std::filesystem::remove_all(locale.path, ignored);
  }
};

ScratchLocale MakeLatin1Locale() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "varnholt-locale-XXXXXX")
          .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory");
  }
  ScratchLocale scratch;
  scratch.locale.path = pattern;
  scratch.locale.name = "de_DE.ISO-8859-1";
  const std::string target = pattern + "/" + scratch.locale.name;
  const pid_t child = fork();
  if (child == 0) {
    execlp("localedef", "localedef", "--quiet", "-i", "de_DE", "-f",
           "ISO-8859-1", target.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit keeps the forked child from running the test program's
    // exit handlers and static destructors.
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child ||
      !std::filesystem::exists(target)) {
    throw std::runtime_error("localedef could not build " + target +
                             " (Debian package: locales)");
  }
  return scratch;
}

}  // namespace

const Latin1Locale& GetLatin1Locale() {
  static const ScratchLocale scratch = MakeLatin1Locale();
  return scratch.locale;
}

ScopedThreadLocale::ScopedThreadLocale(const char* name,
                                       const std::string& localePath) {
  // LOCPATH matters only while newlocale() looks the locale up, so it is restored when this
  // constructor returns.
  const EnvironmentOverride path({{"LOCPATH", localePath.c_str()}});
  locale_ = newlocale(LC_ALL_MASK, name, nullptr);
  if (locale_ != nullptr) previous_ = uselocale(locale_);
}

ScopedThreadLocale::~ScopedThreadLocale() {
  if (locale_ == nullptr) return;
  // The thread must leave the locale before it is freed.
  uselocale(previous_);
  freelocale(locale_);
}

}  // namespace varnholt_test

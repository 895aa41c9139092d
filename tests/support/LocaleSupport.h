#ifndef VARNHOLT_TESTS_SUPPORT_LOCALESUPPORT_H_
#define VARNHOLT_TESTS_SUPPORT_LOCALESUPPORT_H_

#include <locale.h>

#include <string>

namespace varnholt_test {

// The name of a Latin-1 locale (de_DE.ISO-8859-1) built with localedef into
// a scratch directory on first use, and that directory, for LOCPATH. The
// directory is removed when the test program ends.
struct Latin1Locale {
  std::string name;
  std::string path;
};
const Latin1Locale& GetLatin1Locale();

// Makes a locale the calling thread's own (uselocale) for its lifetime.
class ScopedThreadLocale {
 public:
  ScopedThreadLocale(const char* name, const std::string& localePath);
  ~ScopedThreadLocale();
  ScopedThreadLocale(const ScopedThreadLocale&) = delete;
  ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

  bool loaded() const noexcept { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_LOCALESUPPORT_H_

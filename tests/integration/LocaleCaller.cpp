// A program that makes one call and reports whether it changed the
// process's locale, for the tests of international host names:
//
//   locale-caller [--set-locale] URL
//
// It calls GET URL in the locale it starts with (C), or in the one the
// environment names where --set-locale makes that the process's own
// (setlocale(LC_ALL, "")). It writes a line "locale unchanged" or "locale
// BEFORE became AFTER", then "returned STATUS" and the body, or "failed:
// TEXT".

#include <locale.h>

#include <Varnholt.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  const bool setLocale = argc == 3 && std::strcmp(argv[1], "--set-locale") == 0;
  if (argc != 2 && !setLocale) {
    std::fputs("usage: locale-caller [--set-locale] URL\n", stderr);
    return 2;
  }
  if (setLocale && setlocale(LC_ALL, "") == nullptr) {
    std::fputs("setlocale(LC_ALL, \"\") failed\n", stderr);
    return 2;
  }
  const std::string before = setlocale(LC_ALL, nullptr);
  std::string outcome;
  try {
    const std::pair<int, std::string> reply =
        Varnholt::doHttpRequestResponse("GET", argv[argc - 1], {});
    outcome = "returned " + std::to_string(reply.first) + "\n" + reply.second;
  } catch (const std::exception& failure) {
    outcome = std::string("failed: ") + failure.what();
  }
  const std::string after = setlocale(LC_ALL, nullptr);
  const std::string report =
      (after == before ? std::string("locale unchanged")
                       : "locale " + before + " became " + after) +
      "\n" + outcome;
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

/*
 * Turns a UTF-8 host name into the ASCII form that DNS uses, with libidn2. ASCII names come back
 * unchanged; others are looked up nontransitionally, and once more transitionally only when that
 * result is IDN2_DISALLOWED.
 */
#include "platform/HostName.h"

#include <idn2.h>

#include <cstdint>
#include <memory>
#include <new>

#include "platform/PlatformException.h"
#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

struct Idn2TextDeleter {
  void operator()(char* text) const noexcept { idn2_free(text); }
};
using Idn2Text = std::unique_ptr<char, Idn2TextDeleter>;

int Lookup(const std::string& host, int flags, Idn2Text& ascii) {
  char* converted = nullptr;
  const int result =
      idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(host.c_str()),
                     reinterpret_cast<std::uint8_t**>(&converted), flags);
  // Owned before the result is looked at, so a throw frees it; a second lookup's text replaces the
  // first's.
  ascii.reset(converted);
  return result;
}

}  // namespace

std::string AsciiHostName(const std::string& host) {
  if (IsAscii(host)) return host;
  Idn2Text converted;
  int result = Lookup(host, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, converted);
  if (result == IDN2_DISALLOWED) {
    // Transitional processing still maps what IDNA2008 disallows (symbols,
    // emoji) as IDNA2003 did, for the names registered under it.
    result = Lookup(host, IDN2_TRANSITIONAL, converted);
  }
  if (result == IDN2_MALLOC) throw std::bad_alloc();
  if (result != IDN2_OK) throw PlatformError(idn2_strerror(result));
  // Copied into the returned string before converted frees it.
  return converted.get();
}

}  // namespace varnholt::platform

/*
 * Maps a charset name to a Windows code page in two stages: an exact match in a fixed table, then,
 * for names that carry their number, a parse of the digits after a known prefix. The table goes
 * first because some of its names look numbered but are not: "windows-31j" would fail the digit
 * parse at its "j".
 */
#include "platform/windows/CharsetCodePages.h"

#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/AsciiText.h"

namespace varnholt::platform {
namespace {

struct CharsetCodePage {
  // The lookup compares these byte for byte with a lowered name, so an entry with a capital would
  // never match.
  const char* name;  // lowercase
  unsigned int codePage;
};

// Names that do not spell out their code page number.
constexpr CharsetCodePage _charsetCodePages[] = {
    {"us-ascii", 20127},     {"ascii", 20127},       {"iso-8859-1", 28591},
    {"iso_8859-1", 28591},   {"latin1", 28591},      {"l1", 28591},
    {"iso-8859-2", 28592},   {"latin2", 28592},      {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},   {"iso-8859-5", 28595},  {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},   {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},  {"iso-8859-15", 28605}, {"latin-9", 28605},
    {"shift_jis", 932},      {"shift-jis", 932},     {"sjis", 932},
    {"windows-31j", 932},    {"x-sjis", 932},        {"euc-jp", 20932},
    {"iso-2022-jp", 50220},  {"gb2312", 936},        {"gbk", 936},
    {"gb18030", 54936},      {"big5", 950},          {"euc-kr", 949},
    {"ks_c_5601-1987", 949}, {"koi8-r", 20866},      {"koi8-u", 21866},
    {"ibm437", 437},         {"ibm850", 850},        {"ibm866", 866},
    {"macintosh", 10000},    {"utf-7", 65000},       {"utf-8", CP_UTF8},
    {"utf8", CP_UTF8},
};

// The number after prefix in "windows-1252" or "cp1252", where the system
// knows that code page.
std::optional<unsigned int> NumberedCodePage(std::string_view name,
                                             std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  // Five digits keep the sum below at 99999 or less, so it cannot overflow.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned int codePage = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    codePage = codePage * 10 + static_cast<unsigned int>(c - '0');
  }
  // Zero is CP_ACP, the system's ANSI code page and not one a charset can name, so "cp0" gives
  // nothing.
  if (codePage == 0 || IsValidCodePage(codePage) == FALSE) return std::nullopt;
  return codePage;
}

}  // namespace

std::optional<unsigned int> CodePageOfCodeset(std::string_view name) {
  const std::string lowered = AsciiLowered(name);
  for (const CharsetCodePage& entry : _charsetCodePages) {
    if (lowered == entry.name) return entry.codePage;
  }
  // No prefix begins another, so at most one fits: "cp1252" fails "windows-", then yields 1252.
  for (const std::string_view prefix : {"windows-", "cp", "ibm"}) {
    if (const auto codePage = NumberedCodePage(lowered, prefix))
      return codePage;
  }
  return std::nullopt;
}

bool AcceptsNoBestFitFlag(unsigned int codePage) noexcept {
  // Given WC_NO_BEST_FIT_CHARS for one of these, WideCharToMultiByte fails with
  // ERROR_INVALID_FLAGS instead of converting.
  switch (codePage) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 54936:
    case CP_UTF7:
    case CP_UTF8:
      return false;
    default:
      return !(codePage >= 57002 && codePage <= 57011);
  }
}

}  // namespace varnholt::platform

#ifndef VARNHOLT_PLATFORM_WINDOWS_CHARSETCODEPAGES_H_
#define VARNHOLT_PLATFORM_WINDOWS_CHARSETCODEPAGES_H_

#include <optional>
#include <string_view>

namespace varnholt::platform {

// The code page of a charset name (IANA names and common aliases,
// "windows-NNNN", "cpNNNN"), compared without regard to case. Nothing for a
// name this system has no code page for.
std::optional<unsigned int> CodePageOfCodeset(std::string_view name);

// Whether WideCharToMultiByte accepts WC_NO_BEST_FIT_CHARS for the code
// page. UTF-8, UTF-7, GB 18030, the ISO-2022 and ISCII code pages and the
// symbol code page take no flags at all.
bool AcceptsNoBestFitFlag(unsigned int codePage) noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_WINDOWS_CHARSETCODEPAGES_H_

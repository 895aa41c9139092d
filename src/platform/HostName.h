#ifndef VARNHOLT_PLATFORM_HOSTNAME_H_
#define VARNHOLT_PLATFORM_HOSTNAME_H_

#include <string>

namespace varnholt::platform {

// The form of a URL's host that is looked up and sent: a host that is ASCII
// already (a name, an IP address, a bracketed IPv6 address) as it is; an
// international name, given in UTF-8, as its ASCII form of A-labels
// ("xn--bcher-kva.test" for "bücher.test"), whatever the process's locale.
// On POSIX systems libidn2 converts it: IDNA2008 with UTS #46
// non-transitional processing, and transitional processing where that
// disallows a character, as the curl tool does. On Windows the system's
// IdnToAscii does. Throws PlatformException with the converter's reason
// when the name is not valid, std::bad_alloc when memory runs out.
std::string AsciiHostName(const std::string& host);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_HOSTNAME_H_

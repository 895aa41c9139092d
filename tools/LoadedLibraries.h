// What --version says of the libraries under the call: on POSIX systems
// the libcurl, OpenSSL and libidn2 that the process has loaded, which are
// the library's own (one copy of each per process), so that a report names
// the versions that actually ran, whatever the tool was built against.

#ifndef VARNHOLT_TOOLS_LOADEDLIBRARIES_H_
#define VARNHOLT_TOOLS_LOADEDLIBRARIES_H_

#include <string>

namespace varnholt::tool {

// One line per library, "NAME VERSION\n": "libcurl 8.14.1", "OpenSSL 3.0.17
// 1 Jul 2025" (OpenSSL's own text), "libidn2 2.3.3". On Windows one line
// that names the system's WinHTTP, which the library uses there instead.
std::string LoadedLibraries();

}  // namespace varnholt::tool

#endif  // VARNHOLT_TOOLS_LOADEDLIBRARIES_H_

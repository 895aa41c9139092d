#include "LoadedLibraries.h"

#if !defined(_WIN32)
#include <curl/curl.h>
#include <idn2.h>
#include <openssl/crypto.h>
#endif

namespace varnholt::tool {

std::string LoadedLibraries() {
#if defined(_WIN32)
  return "WinHTTP (the system's; no libcurl, OpenSSL or libidn2)\n";
#else
  // Each library reports the version of the copy that is loaded, not the
  // one its header was from.
  const char* const idn2 = idn2_check_version(nullptr);
  return std::string("libcurl ") + curl_version_info(CURLVERSION_NOW)->version +
         "\n" + OpenSSL_version(OPENSSL_VERSION) + "\nlibidn2 " +
         (idn2 != nullptr ? idn2 : "(unknown)") + "\n";
#endif
}

}  // namespace varnholt::tool

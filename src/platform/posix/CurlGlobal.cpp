#include "platform/posix/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

void EnsureCurlInitialised() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl could not be initialised: ") +
                        curl_easy_strerror(result));
  }
}

}  // namespace varnholt::platform

#include "platform/posix/CurlGlobal.h"

#include <curl/curl.h>

#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

void EnsureCurlInitialised() {
  // A function-local static is initialised once, under the compiler's
  // guard; afterwards reading it is one load, where std::call_once would
  // set up thread-local state on every call.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl could not be initialised: ") +
                        curl_easy_strerror(result));
  }
}

}  // namespace varnholt::platform

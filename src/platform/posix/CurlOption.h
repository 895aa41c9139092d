#ifndef VARNHOLT_PLATFORM_POSIX_CURLOPTION_H_
#define VARNHOLT_PLATFORM_POSIX_CURLOPTION_H_

#include <curl/curl.h>

#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {

// Sets an option of an easy handle; throws PlatformException where libcurl
// refuses it.
template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode result = curl_easy_setopt(handle, option, value);
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl refused an option: ") +
                        curl_easy_strerror(result));
  }
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CURLOPTION_H_

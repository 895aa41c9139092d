/*
 * Compares the version number of the libcurl loaded, packed as 0xXXYYZZ (0x080100 is 8.1.0), with
 * thresholds, once per process for each question.
 */
#include "platform/posix/LibcurlFeatures.h"

#include <curl/curl.h>

namespace varnholt::platform {

bool EasyHandlesCanBeReused() noexcept {
  static const bool reusable =
      curl_version_info(CURLVERSION_NOW)->version_num >= 0x080100;
  return reusable;
}

bool LibcurlRefusesUncleanConnections() noexcept {
  static const bool refuses =
      curl_version_info(CURLVERSION_NOW)->version_num >= 0x080e00;
  return refuses;
}

}  // namespace varnholt::platform

#include "platform/posix/CurlGlobal.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <string>

#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

CURLcode InitialiseCurl() noexcept {
#ifdef OPENSSL_INIT_NO_ATEXIT
  // OpenSSL frees its state in an atexit handler of its own unless the
  // first to initialise it asks otherwise; a call from a static destructor
  // or from a thread that outlives main would then use freed locks. Where
  // the program initialised OpenSSL before, its choice holds.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
#endif
  return curl_global_init(CURL_GLOBAL_DEFAULT);
}

}  // namespace

void EnsureCurlInitialised() {
  // A function-local static is initialised once, under the compiler's
  // guard; afterwards reading it is one load, where std::call_once would
  // set up thread-local state on every call.
  static const CURLcode result = InitialiseCurl();
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl could not be initialised: ") +
                        curl_easy_strerror(result));
  }
}

}  // namespace varnholt::platform

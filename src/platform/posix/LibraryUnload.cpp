// What the library keeps between calls is given back when the library is
// unloaded (dlclose) or the process ends: the idle holders of connections,
// with their connections and multi handles, the share of TLS sessions, the
// loaded trust store, the cache of parsed URLs and the keep-alive timeouts
// that servers advertised.
//
// A destructor function of the shared object runs at dlclose, and at exit
// after the program's atexit handlers and static destructors, so that
// those still find everything as it was. The objects themselves live on in
// static storage (NeverDestroyed, ProcessLife.h): a call that comes even
// later, from a thread still running while the process ends, makes a fresh
// holder. libcurl and OpenSSL are not cleaned up (CurlGlobal.h).

#include "platform/posix/ConnectionPool.h"
#include "platform/posix/ConnectionReuse.h"
#include "platform/posix/ParsedUrlCache.h"
#include "platform/posix/SessionShare.h"
#include "platform/posix/TrustStore.h"

namespace varnholt::platform {
namespace {

__attribute__((destructor)) void ReleaseAtUnload() noexcept {
  ConnectionPool::Release();
  SessionShare::Release();
  TrustStore::Release();
  ForgetParsedUrls();
  ConnectionReuse::Release();
}

}  // namespace
}  // namespace varnholt::platform

#ifndef VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_
#define VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_

namespace varnholt::platform {

// Initialises libcurl once per process, thread-safely, on first use (never
// from a static initializer). Throws PlatformException when that fails.
// libcurl and OpenSSL are never cleaned up, for the calls that come late in
// the process's life (ProcessLife.h).
void EnsureCurlInitialised();

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_

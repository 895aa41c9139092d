#ifndef VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_
#define VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_

namespace varnholt::platform {

// Initialises libcurl once per process, thread-safely, on first use (never
// from a static initializer). Throws PlatformException when that fails.
void EnsureCurlInitialised();

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_CURLGLOBAL_H_

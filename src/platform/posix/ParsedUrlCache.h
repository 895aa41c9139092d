#ifndef VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_
#define VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_

namespace varnholt::platform {

// ParseHttpUrl (HttpUrl.cpp) keeps the URLs it parsed last, per thread of
// the process; this empties that cache, for the library's unloading.
void ForgetParsedUrls() noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_

#ifndef VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_
#define VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_

namespace varnholt::platform {

// ParseHttpUrl (HttpUrl.cpp) keeps the URLs it parsed last, in one cache
// for the whole process; this empties it, for the library's unloading.
void ForgetParsedUrls() noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_PARSEDURLCACHE_H_

#ifndef VARNHOLT_PLATFORM_POSIX_FORKGENERATION_H_
#define VARNHOLT_PLATFORM_POSIX_FORKGENERATION_H_

namespace varnholt::platform {

// How many fork() children deep this process is, as far as the library has
// watched: state made under another generation belongs to a parent process
// (its connections, its TLS state, locks another thread may have held) and
// must not be used.
unsigned ForkGeneration() noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_FORKGENERATION_H_

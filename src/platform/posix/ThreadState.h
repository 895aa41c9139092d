#ifndef VARNHOLT_PLATFORM_POSIX_THREADSTATE_H_
#define VARNHOLT_PLATFORM_POSIX_THREADSTATE_H_

namespace varnholt::platform {

// The calling thread's own State, made on its first use and destroyed when
// the thread ends; nullptr once it has been destroyed. The C library
// destroys a thread's thread_local objects before the last code that runs on
// it: the other thread_local destructors, and on the main thread every
// atexit handler and static destructor. A call from there gets nullptr and
// works with state of its own instead of touching a destroyed object. Each
// State type is one piece of state.
template <typename State>
State* ThreadState() {
  // Trivially destructible, so it can be read after every destructor ran.
  thread_local bool destroyed = false;
  if (destroyed) return nullptr;
  struct Holder {
    Holder() = default;
    ~Holder() { destroyed = true; }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    State state;
  };
  thread_local Holder holder;
  return &holder.state;
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_THREADSTATE_H_

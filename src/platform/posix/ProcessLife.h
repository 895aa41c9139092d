#ifndef VARNHOLT_PLATFORM_POSIX_PROCESSLIFE_H_
#define VARNHOLT_PLATFORM_POSIX_PROCESSLIFE_H_

#include <mutex>
#include <new>
#include <utility>

namespace varnholt::platform {

// A call may come at any point of the process's life: from an atexit
// handler or a static destructor, from a thread still running while main()
// returns, from a fork() child of a process whose other threads were in the
// middle of calls, and from a program that loads and unloads the library
// again and again. What the library keeps between calls is built from the
// pieces here, so that each of those calls finds it sound:
//
// - NeverDestroyed and Lasting: a process-wide object, never destroyed, so
//   that the late calls still find it;
// - ForkSafeMutex: a lock a fork() child never inherits held by a thread it
//   does not have;
// - ForkGeneration: which process an object was made in, so that a child
//   never uses its parent's connections, TLS state or locks;
// - ThreadState: per-thread state that a thread's last calls can tell is
//   gone.
//
// What they hold on the heap is given back when the library is unloaded
// (LibraryUnload.cpp).

// An object of type T, made in place and never destroyed: as a
// function-local static, the process-wide object that a call from an atexit
// handler, a static destructor or a thread that outlives main() still
// finds. Unlike an object made with new and never deleted, it lives in the
// library's own static storage and goes with the library when it is
// unloaded.
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Arguments>
  explicit NeverDestroyed(Arguments&&... arguments) {
    new (&storage_) T(std::forward<Arguments>(arguments)...);
  }
  // Leaves the object as it is: its destructor never runs.
  ~NeverDestroyed() = default;
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() noexcept { return *get(); }
  const T& operator*() const noexcept { return *get(); }
  T* operator->() noexcept { return get(); }
  const T* operator->() const noexcept { return get(); }

 private:
  T* get() noexcept { return std::launder(reinterpret_cast<T*>(&storage_)); }
  const T* get() const noexcept {
    return std::launder(reinterpret_cast<const T*>(&storage_));
  }

  alignas(T) unsigned char storage_[sizeof(T)];
};

// The one object of type T that lives as long as the library, made with
// T's default constructor on first use in a NeverDestroyed. Each T is one
// piece of state.
template <typename T>
T& Lasting() {
  static NeverDestroyed<T> object;
  return *object;
}

class ForkWatch;

// A mutex that a fork() child never inherits held: every fork() waits until
// no thread holds any of them, holds them all across the fork, and frees
// them again in the parent and in the child, which has only the forking
// thread. Every lock of process-wide state is one. Lives as long as the
// library (in a NeverDestroyed or Lasting), since forks find it by its
// address; never taken or made while another is held, since a fork takes
// them all in an order of its own.
class ForkSafeMutex : public std::mutex {
 public:
  // inChild, where given, runs in each fork() child once every such mutex
  // is free again, to let go of what the parent's state holds.
  explicit ForkSafeMutex(void (*inChild)() noexcept = nullptr);

 private:
  friend class ForkWatch;
  ForkSafeMutex* next_ = nullptr;
  void (*inChild_)() noexcept;
};

// The fork() generation of the process, taken when made: an object
// stamped in another generation was made by a parent process, and what it
// holds (connections, TLS state, locks another thread may have held) must
// not be used in the child.
class ForkGeneration {
 public:
  // The generation of the process now running.
  ForkGeneration() noexcept;

  // Whether this is still the process the generation was taken in.
  bool isCurrent() const noexcept;

 private:
  unsigned generation_;
};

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

#endif  // VARNHOLT_PLATFORM_POSIX_PROCESSLIFE_H_

#ifndef VARNHOLT_PLATFORM_POSIX_LASTING_H_
#define VARNHOLT_PLATFORM_POSIX_LASTING_H_

namespace varnholt::platform {

// The one object of type T that lives as long as the library: made on first
// use in the library's own static storage and never destroyed, so that a
// call from an atexit handler, a static destructor or a thread that outlives
// main() still finds it. Unlike an object made with new and never deleted,
// it goes with the library when the library is unloaded; what it holds on
// the heap its owner gives back then (LibraryUnload.cpp).
template <typename T>
T& Lasting() {
  union Storage {
    Storage() : object() {}
    // Never destroys the object.
    ~Storage() {}  // NOLINT(modernize-use-equals-default)
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    T object;
  };
  static Storage storage;
  return storage.object;
}

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_LASTING_H_

# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads):
#
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
#
# The Windows package carries this file as share/varnholt/, for projects
# that build against the package with it.
#
# The posix flavour of the compiler is required: its C++ runtime has
# std::thread and std::mutex, which the win32 flavour lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingwTriplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingwTriplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingwTriplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingwTriplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingwTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine on the build machine.
find_program(VARNHOLT_WINE NAMES wine64 wine)
if(VARNHOLT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNHOLT_WINE})
endif()

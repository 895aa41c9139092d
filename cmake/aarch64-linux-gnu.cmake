# Cross-builds for 64-bit ARM Linux (Debian's arm64) with Debian's cross
# toolchain, against the arm64 packages unpacked into a sysroot:
#
#   scripts/install-deps arm64
#   scripts/install-deps --unpack-arm64-sysroot build-arm64/sysroot
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake \
#     -DVARNHOLT_SYSROOT=$PWD/build-arm64/sysroot
#
# VARNHOLT_SYSROOT (a cache variable, or the environment variable of that
# name) is the sysroot: Debian's arm64 C library, libstdc++, libcurl and the
# library's other dependencies, GoogleTest. The compiler's own C library and
# libstdc++ are used for compiling and linking, the sysroot's for running;
# both are Debian 12's.
#
# Test programs run under qemu-user with the sysroot as the prefix of the
# paths they open (-L), where the arm64 loader and libraries are found.
# A program that a test starts itself needs qemu-aarch64 registered with
# binfmt_misc, with QEMU_LD_PREFIX set to the sysroot (scripts/test-arm64
# registers it in a user namespace of the suite's own).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_crossTriplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${_crossTriplet}-gcc)
set(CMAKE_CXX_COMPILER ${_crossTriplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_crossTriplet})

if(NOT VARNHOLT_SYSROOT AND DEFINED ENV{VARNHOLT_SYSROOT})
  set(VARNHOLT_SYSROOT $ENV{VARNHOLT_SYSROOT})
endif()
if(NOT VARNHOLT_SYSROOT)
  message(FATAL_ERROR "the arm64 build needs VARNHOLT_SYSROOT, a sysroot that "
    "`scripts/install-deps --unpack-arm64-sysroot DIR` makes")
endif()
if(NOT IS_DIRECTORY ${VARNHOLT_SYSROOT}/usr/lib/${_crossTriplet})
  message(FATAL_ERROR "VARNHOLT_SYSROOT (${VARNHOLT_SYSROOT}) has no "
    "usr/lib/${_crossTriplet}")
endif()
set(VARNHOLT_SYSROOT ${VARNHOLT_SYSROOT} CACHE PATH "The arm64 sysroot")
# try_compile() projects are configured with this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNHOLT_SYSROOT)
set(CMAKE_SYSROOT ${VARNHOLT_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${VARNHOLT_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and puts the sysroot before
# the paths they name.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
  "${VARNHOLT_SYSROOT}/usr/lib/${_crossTriplet}/pkgconfig:${VARNHOLT_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VARNHOLT_SYSROOT})

# The libraries' own dependencies (libcurl's libssl, libnghttp2, ...) are
# found for the link in the sysroot.
set(_crossLinkFlags "-Wl,-rpath-link,${VARNHOLT_SYSROOT}/usr/lib/${_crossTriplet}")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${_crossLinkFlags})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${_crossLinkFlags})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${_crossLinkFlags})

find_program(VARNHOLT_QEMU_AARCH64 qemu-aarch64)
if(VARNHOLT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNHOLT_QEMU_AARCH64} -L ${VARNHOLT_SYSROOT})
endif()

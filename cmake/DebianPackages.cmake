# Debian packages, one per install component, made by CPack's DEB generator:
#
#   libvarnholt1     runtime      the shared library, libVarnholt.so.1
#   libvarnholt-dev  development  the header, the CMake package, the
#                                 pkg-config file, the libVarnholt.so link
#   varnholt         tool         the varnholt command and its man page
#   libvarnholt-c1   c_runtime    the C interface's library,
#                                 libvarnholt-c.so.1
#   libvarnholt-c-dev  c_development  its headers, CMake package and
#                                 pkg-config file, the libvarnholt-c.so link
#
# scripts/package configures a build with the prefix /usr (so that the
# library lands in Debian's multiarch directory), Debian's hardening flags
# and SOURCE_DATE_EPOCH, and runs cpack in it. Included from
# cmake/Packaging.cmake.

set(VARNHOLT_DEBIAN_REVISION 1)
set(VARNHOLT_RUNTIME_PACKAGE libvarnholt${PROJECT_VERSION_MAJOR})
set(VARNHOLT_DEVELOPMENT_PACKAGE libvarnholt-dev)
set(VARNHOLT_TOOL_PACKAGE varnholt)
set(VARNHOLT_C_RUNTIME_PACKAGE libvarnholt-c${PROJECT_VERSION_MAJOR})
set(VARNHOLT_C_DEVELOPMENT_PACKAGE libvarnholt-c-dev)

# Every Debian package carries the copyright file and a changelog in
# /usr/share/doc/PACKAGE. They are installed for the packages only
# (EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`). The
# changelog's date is SOURCE_DATE_EPOCH's where it is set, so that two
# builds of one commit make the same packages.
string(TIMESTAMP VARNHOLT_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The two library packages have the dynamic loader's cache refreshed.
file(WRITE ${VARNHOLT_PACKAGE_DOC_DIR}/triggers "activate-noawait ldconfig\n")
file(WRITE ${VARNHOLT_PACKAGE_DOC_DIR}/changelog.Debian
"varnholt (${PROJECT_VERSION}-${VARNHOLT_DEBIAN_REVISION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${VARNHOLT_PACKAGE_MAINTAINER}  ${VARNHOLT_PACKAGE_DATE}
")
find_program(VARNHOLT_GZIP gzip)
if(NOT VARNHOLT_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the packages' changelog")
endif()
execute_process(
  COMMAND ${VARNHOLT_GZIP} -9 -n -c
  INPUT_FILE ${VARNHOLT_PACKAGE_DOC_DIR}/changelog.Debian
  OUTPUT_FILE ${VARNHOLT_PACKAGE_DOC_DIR}/changelog.Debian.gz
  RESULT_VARIABLE VARNHOLT_GZIP_RESULT)
if(NOT VARNHOLT_GZIP_RESULT EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the packages' changelog")
endif()
foreach(component IN LISTS VARNHOLT_PACKAGED_COMPONENTS)
  string(TOUPPER ${component} component_upper)
  install(FILES
    ${VARNHOLT_PACKAGE_DOC_DIR}/copyright
    ${VARNHOLT_PACKAGE_DOC_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VARNHOLT_${component_upper}_PACKAGE}
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
# Each package has a summary of its own (the first line of its description).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${VARNHOLT_PACKAGED_COMPONENTS})
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_C_RUNTIME_DEPENDS runtime)
set(CPACK_COMPONENT_C_DEVELOPMENT_DEPENDS c_runtime)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARNHOLT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARNHOLT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps finds the runtime packages of what the binaries link
# (libcurl4, libssl3, libstdc++6, ...); the packages among themselves depend
# on the same version of libvarnholt1, and on nothing else: the
# development package needs no development files of libcurl or OpenSSL,
# since the CMake package and varnholt.pc name none. In the same way
# libvarnholt-c1 depends on libvarnholt1, and libvarnholt-c-dev on
# libvarnholt-c1 alone: the C header stands on its own, and a C program
# links libvarnholt-c only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging directory of each component; the
# tool's and the C library's find libVarnholt.so.1 in the runtime
# component's one beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
# A cross-build (cmake/aarch64-linux-gnu.cmake) makes packages of the
# architecture it builds for; dpkg-shlibdeps finds the libraries in the
# sysroot, and which packages they come from in the sysroot's dpkg
# database, where scripts/package points it (DPKG_ADMINDIR).
if(CMAKE_CROSSCOMPILING)
  execute_process(
    COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE VARNHOLT_DEB_ARCH_RESULT)
  if(NOT VARNHOLT_DEB_ARCH_RESULT EQUAL 0 OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for "
      "${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# What the DEB generator of CMake 3.25 cannot say is mended once the
# packages are made (cmake/DebianPackageFixup.cmake): the libraries and
# their development files are "Multi-Arch: same", and the libraries' ldconfig
# runs from their trigger alone, without the postinst and postrm CPack
# writes.
set(CPACK_VARNHOLT_MULTIARCH_SAME ${VARNHOLT_RUNTIME_PACKAGE} ${VARNHOLT_DEVELOPMENT_PACKAGE}
  ${VARNHOLT_C_RUNTIME_PACKAGE} ${VARNHOLT_C_DEVELOPMENT_PACKAGE})
set(CPACK_VARNHOLT_TRIGGER_ONLY ${VARNHOLT_RUNTIME_PACKAGE} ${VARNHOLT_C_RUNTIME_PACKAGE})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianPackageFixup.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VARNHOLT_RUNTIME_PACKAGE})
# dpkg-shlibdeps knows only which libcurl symbols are linked; the library
# also needs the options of the version CMake asks for.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libcurl4 (>= ${VARNHOLT_MINIMUM_LIBCURL})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${VARNHOLT_PACKAGE_DOC_DIR}/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"one blocking HTTP(S) exchange for native programs
Varnholt is a small C++ library that lets a native program make one
blocking HTTP or HTTPS request to a JSON web service and get back the
status code and the response body, over libcurl with TLS 1.2 or newer.
Its whole interface is the class Varnholt with the static operation
doHttpRequestResponse(method, url, headers, body), in two overloads.
This package contains the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${VARNHOLT_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"development files for Varnholt, one HTTP(S) exchange
Varnholt is a small C++ library that lets a native program make one
blocking HTTP or HTTPS request to a JSON web service and get back the
status code and the response body.
This package contains the header Varnholt.h, the CMake package
(find_package(Varnholt), target Varnholt::Varnholt) and the pkg-config
file varnholt.pc.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${VARNHOLT_TOOL_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION web)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
"command-line client for one HTTP(S) exchange
The varnholt command sends one POST, GET or DELETE request through the
Varnholt library, with headers and an optional JSON body given on the
command line, from a file or from standard input, and writes the response
body to standard output.")

set(CPACK_DEBIAN_C_RUNTIME_PACKAGE_NAME ${VARNHOLT_C_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_C_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_C_RUNTIME_PACKAGE_CONTROL_EXTRA ${VARNHOLT_PACKAGE_DOC_DIR}/triggers)
set(CPACK_DEBIAN_C_RUNTIME_DESCRIPTION
"C interface to Varnholt, one HTTP(S) exchange
Varnholt is a small C++ library that lets a native program make one
blocking HTTP or HTTPS request to a JSON web service and get back the
status code and the response body. Its C interface, the functions
varnholt_request and varnholt_free, serves programs in C, C++ programs
built with another compiler or standard library than the library, and
other languages through their foreign function interfaces.
This package contains the shared library.")

set(CPACK_DEBIAN_C_DEVELOPMENT_PACKAGE_NAME ${VARNHOLT_C_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_C_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_C_DEVELOPMENT_DESCRIPTION
"development files for Varnholt's C interface
Varnholt is a small C++ library that lets a native program make one
blocking HTTP or HTTPS request to a JSON web service and get back the
status code and the response body.
This package contains the C header varnholt_c.h, the header-only C++
wrapper VarnholtC.hpp over it, the CMake package (find_package(VarnholtC),
target Varnholt::VarnholtC) and the pkg-config file varnholt-c.pc.")

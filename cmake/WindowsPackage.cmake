# The Windows package: one ZIP archive, varnholt-VERSION-win64.zip, of every
# install component of the mingw-w64 build, under one folder of that name:
#
#   bin/Varnholt.dll, bin/varnholt.exe        the library and the tool
#   lib/libVarnholt.dll.a                     the import library
#   include/Varnholt.h                        the header
#   lib/cmake/Varnholt/, lib/pkgconfig/       the CMake package, varnholt.pc
#   bin/VarnholtC.dll                         the C library
#   lib/libVarnholtC.dll.a, lib/VarnholtC.lib its import libraries, for
#                                             mingw-w64 and for MSVC's linker
#   include/varnholt_c.h, include/VarnholtC.hpp  its header, the C++ wrapper
#   lib/cmake/VarnholtC/, lib/pkgconfig/      its CMake package, varnholt-c.pc
#   share/varnholt/mingw-w64-x86_64.cmake     the toolchain file that builds
#                                             against it (and built it)
#   LICENSE, share/doc/varnholt/copyright     the licence (SPDX: MIT)
#
# The archive is unpacked anywhere; the CMake packages and the pkg-config
# files find their prefix from their own place. Included from
# cmake/Packaging.cmake.

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
  DESTINATION ${CMAKE_INSTALL_DATADIR}/varnholt
  COMPONENT development)
install(FILES ${VARNHOLT_PACKAGE_DOC_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnholt
  COMPONENT runtime)

set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VARNHOLT_WINDOWS_FLAVOUR win64)
else()
  set(VARNHOLT_WINDOWS_FLAVOUR win32)
endif()
set(CPACK_PACKAGE_FILE_NAME varnholt-${PROJECT_VERSION}-${VARNHOLT_WINDOWS_FLAVOUR})
# One archive for every component, the C library's among them.
set(CPACK_COMPONENTS_ALL ${VARNHOLT_PACKAGED_COMPONENTS})
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# The Windows package, made by CPack from the install components (runtime:
# the shared library; development: everything to build against it; tool:
# the varnholt command; c_runtime and c_development: the same two for the
# C interface's library): one ZIP archive of them all,
# varnholt-VERSION-win64.zip (cmake/WindowsPackage.cmake). The Debian
# packages are debian/'s, built by dpkg-buildpackage. scripts/package
# builds both. Included from the top-level CMakeLists.txt after the install
# rules, for Windows builds.

set(VARNHOLT_PACKAGE_MAINTAINER "Varnholt maintainers <maintainers@varnholt.invalid>")
set(CPACK_PACKAGE_NAME varnholt)
set(CPACK_PACKAGE_VENDOR "The Varnholt authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VARNHOLT_PACKAGE_MAINTAINER})
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(VARNHOLT_PACKAGED_COMPONENTS runtime development c_runtime c_development)
if(VARNHOLT_BUILD_TOOLS)
  list(APPEND VARNHOLT_PACKAGED_COMPONENTS tool)
endif()

# The package carries the licence in Debian's machine-readable copyright
# format, as the Debian packages do: its SPDX identifier, MIT, and its
# text, taken from LICENSE.
set(VARNHOLT_PACKAGE_DOC_DIR ${PROJECT_BINARY_DIR}/packaging)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VARNHOLT_LICENCE)
if(NOT VARNHOLT_LICENCE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" before its terms")
endif()
set(VARNHOLT_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" VARNHOLT_LICENCE_TERMS)
string(REPLACE "\n\n" "\n.\n" VARNHOLT_LICENCE_TERMS "${VARNHOLT_LICENCE_TERMS}")
string(REPLACE "\n" "\n " VARNHOLT_LICENCE_TERMS "${VARNHOLT_LICENCE_TERMS}")
file(WRITE ${VARNHOLT_PACKAGE_DOC_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Varnholt
Upstream-Contact: ${VARNHOLT_PACKAGE_MAINTAINER}

Files: *
Copyright: ${VARNHOLT_COPYRIGHT}
License: MIT

License: MIT
 ${VARNHOLT_LICENCE_TERMS}
")

include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)

include(CPack)

# Run by cpack once the Debian packages are made (CPACK_POST_BUILD_SCRIPTS
# in cmake/DebianPackages.cmake), for what the DEB generator of CMake 3.25
# cannot say:
#   - "Multi-Arch: same" for the packages in CPACK_VARNHOLT_MULTIARCH_SAME:
#     the generator knows no such field;
#   - no postinst and postrm for the packages in CPACK_VARNHOLT_TRIGGER_ONLY:
#     the generator writes both, each calling ldconfig, into every package
#     with a shared object under /usr/lib, although the package's ldconfig
#     trigger already refreshes the loader's cache.
# Such a package is unpacked with dpkg-deb -R and built again by dpkg-deb
# from the same files (times, modes and md5sums unchanged); dpkg-deb dates
# the archive by SOURCE_DATE_EPOCH where it is set.

find_program(VARNHOLT_DPKG_DEB dpkg-deb)
if(NOT VARNHOLT_DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb is needed to finish the Debian packages")
endif()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name ${deb} NAME)
  string(REGEX MATCH "^[^_]+" package ${file_name})
  set(multiarch_same OFF)
  set(trigger_only OFF)
  if(package IN_LIST CPACK_VARNHOLT_MULTIARCH_SAME)
    set(multiarch_same ON)
  endif()
  if(package IN_LIST CPACK_VARNHOLT_TRIGGER_ONLY)
    set(trigger_only ON)
  endif()
  if(NOT multiarch_same AND NOT trigger_only)
    continue()
  endif()

  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${VARNHOLT_DPKG_DEB} -R ${deb} ${tree}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
  endif()
  if(multiarch_same)
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)"
      "\\1\\2Multi-Arch: same\n" control "${control}")
    if(NOT control MATCHES "\nMulti-Arch: same\n")
      message(FATAL_ERROR "${deb} has no Architecture field")
    endif()
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  if(trigger_only)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  endif()
  execute_process(
    COMMAND ${VARNHOLT_DPKG_DEB} --root-owner-group --build ${tree} ${deb}
    OUTPUT_QUIET
    RESULT_VARIABLE result)
  file(REMOVE_RECURSE ${tree})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
endforeach()

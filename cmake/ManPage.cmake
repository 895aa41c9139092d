# varnholt_add_man_page(<source> <section> <component>) compresses the
# manual page <source> at build time (gzip -9 -n: no name or time in it, so
# that two builds give the same file), as Debian keeps manual pages, and,
# where VARNHOLT_INSTALL is on, installs it into share/man/man<section>/ in
# the install component <component>. On Unix systems only.

function(varnholt_add_man_page source section component)
  if(NOT UNIX)
    return()
  endif()
  find_program(VARNHOLT_GZIP gzip)
  if(NOT VARNHOLT_GZIP)
    message(FATAL_ERROR "gzip is needed to compress the manual page ${source}")
  endif()
  get_filename_component(name ${source} NAME)
  get_filename_component(source ${source} ABSOLUTE)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${VARNHOLT_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${name}")
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(varnholt_man_page_${target} ALL DEPENDS ${compressed})
  if(VARNHOLT_INSTALL)
    install(FILES ${compressed}
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
      COMPONENT ${component})
  endif()
endfunction()

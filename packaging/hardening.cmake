# The programs are built with Debian's hardening flags, as dpkg-buildflags gives them to a
# package build (hardening=+all): fortify, the stack protector, read-only relocations and
# immediate binding; GCC makes position-independent executables already. The optimisation and
# debug flags stay those of the build type. Fortify needs the optimiser and does not go with the
# sanitizers, so a Debug or sanitizer build goes without it.
option(BRENVIK_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(BRENVIK_DPKG_BUILDFLAGS dpkg-buildflags)
if(BRENVIK_HARDENING AND BRENVIK_DPKG_BUILDFLAGS)
  function(brenvik_buildflags out name)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${BRENVIK_DPKG_BUILDFLAGS} --get ${name}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g)|^-ffile-prefix-map=|^-fdebug-prefix-map=")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  brenvik_buildflags(brenvik_cppflags CPPFLAGS)
  brenvik_buildflags(brenvik_cflags CFLAGS)
  brenvik_buildflags(brenvik_cxxflags CXXFLAGS)
  brenvik_buildflags(brenvik_ldflags LDFLAGS)
  if(BRENVIK_SANITIZE)
    list(FILTER brenvik_cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  target_compile_options(brenvik_options INTERFACE
    "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:${brenvik_cppflags}>"
    "$<$<COMPILE_LANGUAGE:C>:${brenvik_cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${brenvik_cxxflags}>")
  target_link_options(brenvik_options INTERFACE ${brenvik_ldflags})
  message(STATUS "Hardening flags from dpkg-buildflags: ${brenvik_cppflags} ${brenvik_cxxflags} "
                 "${brenvik_ldflags}")
endif()

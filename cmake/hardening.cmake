# The programs that are installed, and the libraries they are made of, are built with the
# hardening a distribution asks of its packages, in the flags dpkg-buildflags gives where
# it is installed: stack protection, checked string and memory functions, read-only
# relocations bound at start. The optimisation and debug flags stay the build type's;
# sanitizer builds go without (their checks are the point), and so do the tests.
#   rivex_harden(target...)
option(RIVEX_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(RIVEX_HARDENING AND DPKG_BUILDFLAGS AND NOT RIVEX_SANITIZE AND NOT RIVEX_FUZZ)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*)$")
    set(hardening_${kind} ${flags})
  endforeach()
  set(RIVEX_HARDENING_COMPILE ${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
  set(RIVEX_HARDENING_LINK ${hardening_LDFLAGS})
  message(STATUS "Hardening: ${RIVEX_HARDENING_COMPILE};${RIVEX_HARDENING_LINK}")
endif()

function(rivex_harden)
  foreach(target IN LISTS ARGV)
    target_compile_options(${target} PRIVATE ${RIVEX_HARDENING_COMPILE})
    target_link_options(${target} PRIVATE ${RIVEX_HARDENING_LINK})
  endforeach()
endfunction()

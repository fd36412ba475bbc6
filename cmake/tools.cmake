# The programs the build makes, each by one call:
#   rivex_add_tool(NAME FOLDER LIBRARY [VERSIONED] [LINK target...])
# Every source in FOLDER but main.cpp is the static library LIBRARY, which the tests link
# too; main.cpp is build/NAME. LINK names what the library needs. VERSIONED programs know
# the build's version (RIVEX_BUILD_VERSION, worked out at every build from the commit).
# Each program is installed into bin/; an install that strips (install --strip, the package)
# takes out the compilers' notes too, as Debian's own packages do.
function(rivex_add_tool name folder library)
  cmake_parse_arguments(PARSE_ARGV 3 tool "VERSIONED" "" "LINK")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${library} STATIC ${sources})
  target_link_libraries(${library} PUBLIC ${tool_LINK})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${folder}/main.cpp)
  target_link_libraries(${name} PRIVATE ${library})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  rivex_harden(${library} ${name})
  if(tool_VERSIONED)
    add_dependencies(${name} rivex_build_version)
    target_compile_options(${name} PRIVATE -include ${RIVEX_BUILD_VERSION_HEADER})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# The build's own version: the project's, with the commit it was built from where known.
# It is worked out at every build, so that a commit made after configuring shows; the
# header is rewritten only when the version changes, so nothing is rebuilt for the same.
set(RIVEX_BUILD_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/build_version.h)
add_custom_target(rivex_build_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${RIVEX_BUILD_VERSION_HEADER} -P ${CMAKE_SOURCE_DIR}/cmake/build_version.cmake
  BYPRODUCTS ${RIVEX_BUILD_VERSION_HEADER}
  VERBATIM)

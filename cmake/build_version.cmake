# cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=... -P cmake/build_version.cmake
# Writes OUTPUT, a header defining RIVEX_BUILD_VERSION, only when what it says changes.
find_program(GIT git)
set(version "${VERSION}")
if(GIT)
  execute_process(COMMAND ${GIT} describe --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit)
    string(APPEND version " (${commit})")
  endif()
endif()
set(text "#define RIVEX_BUILD_VERSION \"${version}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

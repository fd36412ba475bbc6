# Run at install time by rivex_install_file() (cmake/install.cmake), with FILE, DESTINATION
# (relative to the prefix), RENAME, GZIP and STAGING (a folder of the build) set: installs FILE with the place of the sample
# magazine it names, /usr/share/rivex/, made that of the prefix installed to, gzipped as
# Debian wants manual pages and changelogs (the most compression, no name or time inside).
set(datadir "${CMAKE_INSTALL_PREFIX}/share")
file(READ "${FILE}" text)
string(REPLACE "/usr/share/rivex/" "${datadir}/rivex/" text "${text}")
set(staged "${STAGING}/${RENAME}")
file(WRITE "${staged}" "${text}")
if(GZIP)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  execute_process(COMMAND "${GZIP_PROGRAM}" -9nf "${staged}" COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND staged .gz)
endif()
file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${DESTINATION}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# `make install` and `make package`: the programs into bin/ (rivex_add_tool installs each),
# their manual pages, the sample magazine, shell completions, the window host's desktop
# entry, icon and AppStream metadata, and the copyright and changelog; a Debian package of
# all that, which names what the programs need at run time.

# Installs FILE into DESTINATION under the prefix, as NAME (default: its own name), with the
# sample magazine's place made the prefix's; GZIP compresses it (NAME.gz).
function(rivex_install_file file destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GZIP" "NAME" "")
  if(NOT arg_NAME)
    get_filename_component(arg_NAME ${file} NAME)
  endif()
  set(gzip OFF)
  if(arg_GZIP)
    set(gzip ON)
  endif()
  install(CODE "
    set(FILE \"${file}\")
    set(DESTINATION \"${destination}\")
    set(RENAME \"${arg_NAME}\")
    set(GZIP ${gzip})
    set(STAGING \"${CMAKE_BINARY_DIR}/install-staged\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/install_file.cmake\")")
endfunction()

set(RIVEX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/rivex)
set(RIVEX_EXAMPLESDIR ${CMAKE_INSTALL_DATADIR}/rivex/examples)

# The manual pages, one a program installed.
set(RIVEX_MAN_PAGES rivex rivex-check rivex-shot)
if(TARGET rivex-vga)
  list(APPEND RIVEX_MAN_PAGES rivex-vga)
endif()
foreach(page IN LISTS RIVEX_MAN_PAGES)
  rivex_install_file(${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_INSTALL_MANDIR}/man1 GZIP)
endforeach()

# The sample magazine, for the reader to be tried on at once.
file(GLOB RIVEX_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/ZYRAN*)
install(FILES ${RIVEX_EXAMPLES} DESTINATION ${RIVEX_EXAMPLESDIR})

# Completions where each shell looks for them: bash-completion and fish by the command's
# name (in share/ of any prefix on XDG_DATA_DIRS), zsh one file for every command.
set(RIVEX_COMMANDS rivex rivex-check rivex-shot)
if(TARGET rivex-vga)
  list(APPEND RIVEX_COMMANDS rivex-vga)
endif()
foreach(command IN LISTS RIVEX_COMMANDS)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/completions/rivex.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
  install(FILES ${CMAKE_SOURCE_DIR}/dist/completions/rivex.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
          RENAME ${command}.fish)
endforeach()
# zsh: Debian's looks in vendor-completions under /usr, in site-functions under any other
# prefix (/usr/local among them).
set(RIVEX_ZSH_COMPLETIONS "" CACHE STRING
    "Where the zsh completion goes, under the prefix (default: as zsh on Debian looks)")
install(CODE "
  set(zsh_dir \"${RIVEX_ZSH_COMPLETIONS}\")
  if(NOT zsh_dir AND CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zsh_dir share/zsh/vendor-completions)
  elseif(NOT zsh_dir)
    set(zsh_dir share/zsh/site-functions)
  endif()
  file(INSTALL \"${CMAKE_SOURCE_DIR}/dist/completions/_rivex\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\")")

# The window host on a desktop: its entry, its icon, and what a software centre shows.
if(TARGET rivex-vga)
  configure_file(${CMAKE_SOURCE_DIR}/dist/rivex-vga.desktop.in
                 ${CMAKE_BINARY_DIR}/dist/${RIVEX_APP_ID}.desktop @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/dist/rivex-vga.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/dist/${RIVEX_APP_ID}.metainfo.xml @ONLY)
  rivex_install_file(${CMAKE_BINARY_DIR}/dist/${RIVEX_APP_ID}.desktop
                     ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${RIVEX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/rivex-vga.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${RIVEX_APP_ID}.svg)
endif()

# The copyright file and the changelog, as Debian places them.
configure_file(${CMAKE_SOURCE_DIR}/dist/copyright.in ${CMAKE_BINARY_DIR}/dist/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/copyright DESTINATION ${RIVEX_DOCDIR})
rivex_install_file(${CMAKE_BINARY_DIR}/dist/changelog ${RIVEX_DOCDIR} GZIP)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rivex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${RIVEX_SUMMARY}")
file(READ ${CMAKE_SOURCE_DIR}/dist/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "${RIVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The package's files are installed into a staging folder as they would be into /usr, so
# that what names the prefix (the manual pages, the desktop entry) names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# The run-time libraries, as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

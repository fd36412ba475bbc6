# `make install` and `make package`: the programs into bin/, the manual page into
# share/man/man1/, and a Debian package of them that names what they need at run time.
include(GNUInstallDirs)
install(TARGETS rivex rivex-shot rivex-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rivex-vga)
  install(TARGETS rivex-vga RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/man/rivex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rivex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen reader for the Zyran disk magazine")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Reads a DOS-era disk magazine, published as numbered issues, in any modern terminal: "
       "an issue menu over ANSI title art, article menus, a colour pager, palette fades and "
       "a farewell show, on an emulated PC in 80x25 colour text mode.")
set(CPACK_PACKAGE_CONTACT "Rivex developers <rivex@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The run-time libraries, as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The VGA font that every program drawing pixels uses: the TrueType conversion of the PC's
# 9-dot VGA font (Px_IBM_VGA9.ttf, Debian's fonts-pc, CC BY-SA 4.0). A small tool, built
# first, renders it with FreeType into the glyph table, one C++ source in the build tree.
# RIVEX_VGA_FONT names the font file where it is not installed in the usual place.
find_package(Freetype)
if(NOT FREETYPE_FOUND)
  message(FATAL_ERROR "FreeType was not found: install libfreetype-dev (make deps-build)")
endif()

set(RIVEX_VGA_FONT "" CACHE FILEPATH "The 9-dot VGA font, Px_IBM_VGA9.ttf")
set(VGA_FONT_FILE "${RIVEX_VGA_FONT}")
if(NOT VGA_FONT_FILE)
  find_program(FC_MATCH fc-match)
  if(FC_MATCH)
    # fc-match always answers with some font: only the file itself will do.
    execute_process(COMMAND ${FC_MATCH} -f "%{file}" "Px IBM VGA9"
                    OUTPUT_VARIABLE matched ERROR_QUIET)
    if(matched MATCHES "/Px_IBM_VGA9\\.ttf$")
      set(VGA_FONT_FILE "${matched}")
    endif()
  endif()
endif()
if(NOT VGA_FONT_FILE AND EXISTS /usr/share/fonts/pc/Px_IBM_VGA9.ttf)
  set(VGA_FONT_FILE /usr/share/fonts/pc/Px_IBM_VGA9.ttf)
endif()
if(NOT VGA_FONT_FILE OR NOT EXISTS "${VGA_FONT_FILE}")
  message(FATAL_ERROR
          "The VGA font Px_IBM_VGA9.ttf was not found: install Debian's fonts-pc "
          "(make deps-build), or name the file with -DRIVEX_VGA_FONT=PATH")
endif()
message(STATUS "VGA font: ${VGA_FONT_FILE}")

add_executable(rivex_rasterise_font ${CMAKE_SOURCE_DIR}/tools/rasterise_font.cpp
                                    ${CMAKE_SOURCE_DIR}/src/hosts/look/cp437.cpp)
target_include_directories(rivex_rasterise_font PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(rivex_rasterise_font PRIVATE Freetype::Freetype)
set(FONT_SOURCES ${CMAKE_BINARY_DIR}/generated/vga_font_table.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${FONT_SOURCES}
  COMMAND rivex_rasterise_font ${FONT_SOURCES} ${VGA_FONT_FILE}
  DEPENDS rivex_rasterise_font ${VGA_FONT_FILE}
  COMMENT "Rasterising the VGA font"
  VERBATIM)

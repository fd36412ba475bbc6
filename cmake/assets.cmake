# The built-in assets are files in assets/; the build turns them into constant data.
# A small tool, built first, reads them and writes one C++ source in the build tree.
add_executable(rivex_embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
set(ASSET_FILES
    ${CMAKE_SOURCE_DIR}/assets/issue_art.ans
    ${CMAKE_SOURCE_DIR}/assets/article_art.ans
    ${CMAKE_SOURCE_DIR}/assets/farewell.bin
    ${CMAKE_SOURCE_DIR}/assets/logo.bmp)
set(ASSET_SOURCES ${CMAKE_BINARY_DIR}/generated/asset_data.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${ASSET_SOURCES}
  COMMAND rivex_embed_assets ${ASSET_SOURCES} ${ASSET_FILES}
  DEPENDS rivex_embed_assets ${ASSET_FILES}
  COMMENT "Embedding the built-in assets"
  VERBATIM)

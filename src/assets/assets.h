// The built-in assets: the two pieces of title art, the logo picture with its palette and
// the farewell text screen. The build makes them from the files in assets/, so they are
// constant data of the program; nothing is read from disk at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bounded_string.h"

namespace rivex {

// One line of title art: characters and escape sequences for one write-line call.
using ArtLine = BoundedString<80>;

inline constexpr std::size_t kIssueArtLines = 33;
inline constexpr std::size_t kArticleArtLines = 22;

// The art behind the issue menu: rows 1 to 5 and 16 to 24.
extern const std::array<ArtLine, kIssueArtLines> IssueArt;
// The art below the article menu: rows 15 to 25 while drawn, 14 to 24 once it has scrolled.
extern const std::array<ArtLine, kArticleArtLines> ArticleArt;

// 200 rows of 320 pixels, top row first; each byte a palette index (0, 70 and 249).
extern const std::array<std::uint8_t, 64000> LogoPicture;
// 256 entries of red, green, blue, each 0 to 63, loaded with the picture.
extern const std::array<std::uint8_t, 768> LogoPalette;
// 25 rows of 80 cells, each the character then its attribute; rows 23 to 25 are blank.
extern const std::array<std::uint8_t, 4000> FarewellScreen;

}  // namespace rivex

// ANSI art drawn as the program draws its title art: through AnsiOut onto a cleared 80x25
// screen with the cursor hidden, under the text mode's own palette.
#pragma once

#include <cstddef>
#include <string_view>

#include "hosts/look/frame_copy.h"

namespace rivex {

// The largest art file drawn. It fills one 80x25 screen, 4,000 cells, so a file this size
// holds far more than any art; past it a file is refused rather than read, whatever it is.
constexpr std::size_t kMostArtBytes = std::size_t{1} << 20;

// The part of an art file that is drawn: a SAUCE record at its end (with the comment block
// before it) is left out, and so is everything from the first character 26 on.
std::string_view DrawnPartOfArt(std::string_view file);

// The screen the bytes leave, drawn on a fresh machine.
FrameCopy DrawAnsiArt(std::string_view bytes);

}  // namespace rivex

// ANSI art drawn as the program draws its title art: through AnsiOut onto a cleared 80x25
// screen with the cursor hidden, under the text mode's own palette.
#pragma once

#include <string_view>

#include "hosts/render/frame_copy.h"

namespace rivex {

// The part of an art file that is drawn: a SAUCE record at its end (with the comment block
// before it) is left out, and so is everything from the first character 26 on.
std::string_view DrawnPartOfArt(std::string_view file);

// The screen the bytes leave, drawn on a fresh machine.
FrameCopy DrawAnsiArt(std::string_view bytes);

}  // namespace rivex

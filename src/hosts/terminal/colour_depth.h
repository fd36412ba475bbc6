// How many colours the terminal shows, and each colour of the screen as the terminal can show
// it: 24-bit colour, the 256-colour palette (its cube and grey ramp, whose colours are fixed),
// or the 16 ANSI colours, taken as the VGA's own 16.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/look/colours.h"

namespace rivex {

enum class ColourDepth { kTrueColour, k256, k16 };

// The depth the environment names: RIVEX_COLOR (truecolor, 256 or 16) before all, then
// COLORTERM (truecolor or 24bit), then TERM (a name with 256color in it; the Linux console
// and everything else: 16). Nothing when only the terminal itself can tell (asked at start).
struct ColourEnvironment {
  const char* rivex_color = nullptr;
  const char* colorterm = nullptr;
  const char* term = nullptr;
};
ColourEnvironment ColourEnvironmentNow();
// The depth RIVEX_COLOR names, if it names one.
std::optional<ColourDepth> ForcedColourDepth(const ColourEnvironment& env);
// The depth the environment says the terminal has, if it says.
std::optional<ColourDepth> AnnouncedColourDepth(const ColourEnvironment& env);
// The depth to use without the terminal's word on 24-bit colour.
ColourDepth FallbackColourDepth(const ColourEnvironment& env);

// The colours the 16 ANSI colours are taken to be at 16 colours, in SGR order: the VGA's own.
const std::array<Rgb, 16>& AnsiColours();

// The colour the terminal shows for `c` at that depth: the nearest it has. An entry of the
// terminal's palette (terminal_palette.h) stays what it is.
Rgb ShownColour(ColourDepth depth, const Rgb& c);
// For a background at 16 colours only the eight that every terminal has as backgrounds.
Rgb ShownBackground(ColourDepth depth, const Rgb& c);

// The SGR parameters that set a colour the terminal has (one of ShownColour's): "38;2;r;g;b",
// "38;5;n" or "3n"/"9n" for the foreground, the same with 48, 48;5 and 4n for the background;
// "3k"/"9k" and "4k"/"10k" for entry k of the terminal's palette at any depth.
void AppendForeground(std::string& params, ColourDepth depth, const Rgb& c);
void AppendBackground(std::string& params, ColourDepth depth, const Rgb& c);
// Either, as `background` says.
void AppendColour(std::string& params, ColourDepth depth, const Rgb& c, bool background);

}  // namespace rivex

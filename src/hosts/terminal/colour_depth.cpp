/*
 * Finds out how many colours the terminal can show, maps colours to the nearest it has, and writes
 * them as SGR parameters. The depth comes from the environment: a forced value first, then an
 * announced one, with a guess from TERM as the fallback. ShownColour and ShownBackground tell
 * which colour results from what AppendColour writes, so both sides must keep using the same
 * nearest-colour searches and limits. Colours that PaletteEntryOf knows bypass the mapping at
 * every depth.
 */
#include "hosts/terminal/colour_depth.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "hosts/encode/decimal.h"
#include "hosts/encode/text_rows.h"
#include "hosts/terminal/terminal_palette.h"

namespace rivex {

namespace {

// The 16 ANSI colours in their SGR order, as the VGA shows its own 16.
constexpr std::array<Rgb, 16> kAnsiColours = {{{0, 0, 0},
                                               {170, 0, 0},
                                               {0, 170, 0},
                                               {170, 85, 0},
                                               {0, 0, 170},
                                               {170, 0, 170},
                                               {0, 170, 170},
                                               {170, 170, 170},
                                               {85, 85, 85},
                                               {255, 85, 85},
                                               {85, 255, 85},
                                               {255, 255, 85},
                                               {85, 85, 255},
                                               {255, 85, 255},
                                               {85, 255, 255},
                                               {255, 255, 255}}};

// The six levels of each component in the 256-colour cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The squared distance, enough for comparing and free of roots; its largest value, 3 * 255 * 255 =
// 195075, fits an int.
int Distance(const Rgb& a, const Rgb& b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The nearest of the first `count` ANSI colours.
int NearestAnsi(const Rgb& c, int count) {
  // Only a strictly smaller distance replaces the best, so on a tie the lower index wins.
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (Distance(c, kAnsiColours[i]) < Distance(c, kAnsiColours[best])) best = i;
  }
  return best;
}

// Returns the index of the level, 0 to 5, not the level. 115 lies 20 from both 95 and 135, and the
// tie stays with 95, index 1.
int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  }
  return best;
}

// Step k of the 256-colour palette's grey ramp.
Rgb Grey256(int k) {
  // k runs from 0 to 23, which gives 8 to 238; pure black and white are found in the cube instead.
  const auto level = static_cast<std::uint8_t>(8 + 10 * k);
  return {level, level, level};
}

// The nearest entry of the 256-colour palette's fixed part (16 to 255: the cube and the
// grey ramp; the first 16 are whatever the terminal's theme makes them).
int Nearest256(const Rgb& c) {
  // The squared distance is a sum over the components, so the nearest level of each one gives the
  // nearest cube entry without trying all 216.
  const int r = NearestLevel(c.r), g = NearestLevel(c.g), b = NearestLevel(c.b);
  const Rgb cube{static_cast<std::uint8_t>(kCubeLevels[r]),
                 static_cast<std::uint8_t>(kCubeLevels[g]),
                 static_cast<std::uint8_t>(kCubeLevels[b])};
  int grey_step = 0;
  for (int k = 1; k < 24; ++k) {
    if (Distance(c, Grey256(k)) < Distance(c, Grey256(grey_step))) grey_step = k;
  }
  // A tie goes to the cube. (255, 135, 0) has levels 5, 2, 0 and becomes 16 + 180 + 12 = 208;
  // (128, 128, 128) is exactly grey step 12 and becomes 244.
  return Distance(c, Grey256(grey_step)) < Distance(c, cube) ? 232 + grey_step
                                                             : 16 + 36 * r + 6 * g + b;
}

// The inverse of Nearest256, for 16 to 255 only; a lower index would reach before the levels. 208
// gives 192 after the offset, hence levels 5, 2 and 0.
Rgb Colour256(int index) {
  if (index >= 232) return Grey256(index - 232);
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]),
          static_cast<std::uint8_t>(kCubeLevels[i / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

// Entry n of the 256-colour palette.
void AppendIndexed(std::string& params, int n, bool background) {
  params += background ? "48;5;" : "38;5;";
  AppendNumber(params, n);
}

// An unset variable is null and matches nothing; the comparison is exact, so "TrueColor" does not
// count.
bool Is(const char* value, const char* name) {
  return value != nullptr && std::strcmp(value, name) == 0;
}

}  // namespace

const std::array<Rgb, 16>& AnsiColours() {
  return kAnsiColours;
}

// Any other value is treated like an unset variable, without an error.
std::optional<ColourDepth> ForcedColourDepth(const ColourEnvironment& env) {
  if (Is(env.rivex_color, "truecolor")) return ColourDepth::kTrueColour;
  if (Is(env.rivex_color, "256")) return ColourDepth::k256;
  if (Is(env.rivex_color, "16")) return ColourDepth::k16;
  return std::nullopt;
}

// The pointers belong to the process environment and are not copied; changing these variables
// later may leave them dangling.
ColourEnvironment ColourEnvironmentNow() {
  return {std::getenv("RIVEX_COLOR"), std::getenv("COLORTERM"), std::getenv("TERM")};
}

// The forced value is asked first, so a forced "16" holds even where COLORTERM says truecolor. An
// empty result means that nothing was announced, not that the terminal lacks true colour.
std::optional<ColourDepth> AnnouncedColourDepth(const ColourEnvironment& env) {
  if (const auto forced = ForcedColourDepth(env)) return forced;
  if (Is(env.colorterm, "truecolor") || Is(env.colorterm, "24bit")) {
    return ColourDepth::kTrueColour;
  }
  return std::nullopt;
}

// Looks at TERM alone, so a caller has to ask for the forced or announced depth first. A part of
// the name is enough, as in "xterm-256color".
ColourDepth FallbackColourDepth(const ColourEnvironment& env) {
  if (env.term != nullptr && std::strstr(env.term, "256color") != nullptr) {
    return ColourDepth::k256;
  }
  return ColourDepth::k16;
}

Rgb ShownColour(ColourDepth depth, const Rgb& c) {
  if (PaletteEntryOf(c)) return c;
  switch (depth) {
    case ColourDepth::kTrueColour:
      return c;
    case ColourDepth::k256:
      return Colour256(Nearest256(c));
    case ColourDepth::k16:
      return kAnsiColours[NearestAnsi(c, 16)];
  }
  return c;
}

Rgb ShownBackground(ColourDepth depth, const Rgb& c) {
  if (PaletteEntryOf(c)) return c;
  // With 16 colours a mapped background has only the first eight to choose from, the same limit
  // AppendColour keeps; a bright colour here would differ from what is written.
  return depth == ColourDepth::k16 ? kAnsiColours[NearestAnsi(c, 8)] : ShownColour(depth, c);
}

void AppendColour(std::string& params, ColourDepth depth, const Rgb& c, bool background) {
  const std::optional<int> entry = PaletteEntryOf(c);
  // Has to return before the separator is added: this path leaves the whole parameter text to
  // AppendTrueColour.
  if (!entry && depth == ColourDepth::kTrueColour) return AppendTrueColour(params, c, background);
  if (!params.empty()) params += ';';
  // An entry of the terminal's palette, at any depth: its colour is the palette's business.
  if (entry) {
    const int k = *entry;
    if (k < 16) {
      // Entries 8 to 15 have their own bright codes, and the 8 is taken off in advance because k
      // is added whole: entry 12 gives 82 + 12 = 94 as foreground and 92 + 12 = 104 as background.
      AppendNumber(params, (background ? (k < 8 ? 40 : 100 - 8) : (k < 8 ? 30 : 90 - 8)) + k);
    } else {
      AppendIndexed(params, k, background);
    }
    return;
  }
  if (depth == ColourDepth::k256) return AppendIndexed(params, Nearest256(c), background);
  const int i = NearestAnsi(c, background ? 8 : 16);
  // A background index is below 8 here, so 40 to 47 suffice. A foreground of 9 becomes 82 + 9 =
  // 91.
  AppendNumber(params, (background ? 40 : i < 8 ? 30 : 90 - 8) + i);
}

void AppendForeground(std::string& params, ColourDepth depth, const Rgb& c) {
  AppendColour(params, depth, c, false);
}

void AppendBackground(std::string& params, ColourDepth depth, const Rgb& c) {
  AppendColour(params, depth, c, true);
}

}  // namespace rivex

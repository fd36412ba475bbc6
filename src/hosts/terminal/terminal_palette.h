// Text screens in the terminal's own 16 indexed colours: text colour k (0-15) is drawn as
// palette entry k, and the entry is set to the colour the VGA shows for it now, so that a
// fade, which changes only the DAC, reaches the terminal as a few palette changes and not as
// a repaint. The terminal's palette is asked for at start with the other questions
// (terminal_query, OSC 4 with "?"), only a terminal
// that gave every entry back is drawn so, and those answers set it back on the way out.
// The picture in half blocks does the same with entries counted down from 255, one for each
// mix of the picture's pixels (MixesOfPicture): those are set back to the terminal's own
// colours (OSC 104) on the way out.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/look/colours.h"
#include "hosts/look/screen_look.h"
#include "hosts/terminal/terminal_screen.h"
#include "platform/host.h"

namespace rivex {

inline constexpr int kPaletteEntries = 16;
// The whole palette, and the entries a picture may take: all but the text's 16.
inline constexpr int kTerminalEntries = 256;
inline constexpr int kPictureEntries = kTerminalEntries - kPaletteEntries;
// The entry of the picture's mix `mix`, from 255 down: the greys at the top of the palette
// are the entries a terminal's own theme sets least.
constexpr int PictureEntry(int mix) {
  return kTerminalEntries - 1 - mix;
}

// The colour each of the 16 entries is to show: those of the 16 text colours.
using PaletteColours = TextColours;
static_assert(std::tuple_size_v<PaletteColours> == kPaletteEntries);

// In a screen drawn in the palette a cell's colour names entry k (0-255) by this value. No
// colour of a text screen has a component of 1 (a 6-bit DAC value gives 0 or 4 and up), and
// the renderer keeps any other screen clear of these values.
constexpr Rgb PaletteEntryColour(int k) {
  return {1, 1, static_cast<std::uint8_t>(k)};
}
constexpr std::optional<int> PaletteEntryOf(const Rgb& c) {
  if (c.r != 1 || c.g != 1) return std::nullopt;
  return c.b;
}

// `screen`, composed from `frame`, with every cell of the text screen naming the entries of
// its attribute's colours; false, and the screen left as it is, when the frame is not shown
// as a text screen (the picture, the size notice).
bool InPaletteEntries(const Frame& frame, TermScreen& screen);

// `screen`, composed from `frame` as the picture in half blocks, with every cell naming the
// entries of its two pixels' mixes, and `mixes` their colours; false, and the screen left as
// it is, when the frame is not the picture or it has more mixes than kPictureEntries.
bool InPictureEntries(const Frame& frame, TermScreen& screen, std::vector<Rgb>& mixes);

// What RIVEX_PALETTE says: "on" (where the terminal answers) or "off"; nothing when it is
// unset or names neither.
std::optional<bool> ForcedPalette(const char* rivex_palette);

// The terminal's palette as it answered: each entry's colour as it wrote it.
struct PaletteAnswers {
  std::array<std::string, kPaletteEntries> answered;
  // Whether entry 255 was answered too: the terminal has a palette of 256 for the picture.
  bool answered_last = false;
  // Every entry answered: only then is the palette used, and set back at the end.
  bool complete() const;
  // Takes one OSC 4 answer, "ESC ] 4 ; n ; rgb:R/G/B" ended by BEL or ST, each component of
  // one to four hex digits. Anything else is passed over.
  void Take(std::string_view answer);
};

// The bytes that set the 16 entries back to the colours answered; empty when not complete.
std::string PaletteRestoreBytes(const PaletteAnswers& answers);
// The bytes that set the entries of the first `mixes` mixes back to the terminal's own
// colours; empty for none.
std::string PictureEntriesResetBytes(int mixes);

// The palette as the terminal is known to hold it, entry by entry; empty: not known.
using KnownPalette = std::array<std::optional<Rgb>, kTerminalEntries>;

// One OSC 4 that sets every entry whose colour `known` does not hold yet, and `known` then
// holds them all; nothing when none differs. The text's 16, then the picture's mixes.
void AppendPaletteChanges(std::string& out, KnownPalette& known, const PaletteColours& wanted);
void AppendPictureChanges(std::string& out, KnownPalette& known, std::span<const Rgb> mixes);

}  // namespace rivex

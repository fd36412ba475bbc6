/*
 * Makes the cells of a composed terminal screen name palette entries in place of colours, and
 * builds the escape strings that load, restore or reset those entries. Changes are sent by
 * comparing with the caller's KnownPalette, which is updated as the bytes are appended, so bytes
 * that are built must also reach the terminal. Replies are collected one OSC 4 string at a time,
 * and their text is replayed to restore the 16 text entries; picture entries are reset by number.
 */
#include "hosts/terminal/terminal_palette.h"

#include <cstring>

#include "hosts/encode/text_rows.h"
#include "hosts/look/screen_look.h"
#include "platform/machine.h"

namespace rivex {

namespace {

constexpr std::string_view kOscStart = "\x1b]4;";
constexpr std::string_view kSt = "\x1b\\";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// rgb:R/G/B with one to four hex digits a component: what every terminal answers, and all
// that is sent back to it, so that nothing else it wrote reaches it again.
bool IsRgbColour(std::string_view colour_text) {
  if (!colour_text.starts_with("rgb:")) return false;
  colour_text.remove_prefix(4);
  for (int component = 0; component < 3; ++component) {
    std::size_t digits = 0;
    while (digits < colour_text.size() && IsHex(colour_text[digits])) ++digits;
    // The whole run of digits was counted, so a component of five is refused here and not cut to
    // four.
    if (digits < 1 || digits > 4) return false;
    colour_text.remove_prefix(digits);
    if (component < 2) {
      if (colour_text.empty() || colour_text[0] != '/') return false;
      colour_text.remove_prefix(1);
    }
  }
  return colour_text.empty();
}

void AppendHexByte(std::string& out, std::uint8_t v) {
  constexpr char kDigits[] = "0123456789abcdef";
  // The high digit is written even when zero: 5 gives 05, 170 gives aa.
  out += kDigits[v >> 4];
  out += kDigits[v & 15];
}

// Entry k set to `colour` within one OSC 4, begun by the first change made.
void AppendChange(std::string& out, bool& any, KnownPalette& known, int k, const Rgb& colour) {
  // An entry not yet known is an empty optional, which equals no colour, so it is sent.
  if (known[k] == colour) return;
  // Later changes continue the same string, as in 4;3;rgb:aa/00/00;7;rgb:00/00/00. The caller must
  // end it with ST once any is true.
  out += any ? ";" : "\x1b]4;";
  any = true;
  out += std::to_string(k);
  out += ";rgb:";
  AppendHexByte(out, colour.r);
  out += '/';
  AppendHexByte(out, colour.g);
  out += '/';
  AppendHexByte(out, colour.b);
  known[k] = colour;
}

}  // namespace

bool InPaletteEntries(const Frame& frame, TermScreen& screen) {
  if (frame.mode == kPictureMode || !PlaceTextScreen(screen.columns, screen.rows).fits)
    return false;
  // The loop indexes the frame's text by cell number, which holds only when the drawn area is
  // exactly the text screen.
  if (screen.width != kScreenColumns || screen.height != kScreenRows) return false;
  for (std::size_t at = 0; at < screen.cells.size(); ++at) {
    // Each cell has two elements in the text, the attribute second: cell 3 reads index 7. Glyph
    // and blink stay as composed.
    const ShownAttribute shown = ShowAttribute(frame.text[2 * at + 1]);
    screen.cells[at].fg = PaletteEntryColour(shown.fg);
    screen.cells[at].bg = PaletteEntryColour(shown.bg);
  }
  return true;
}

bool InPictureEntries(const Frame& frame, TermScreen& screen, std::vector<Rgb>& mixes) {
  if (frame.mode != kPictureMode) return false;
  const PictureFit fit = FitPicture(screen.columns, screen.rows);
  // The same fit ComposePicture used must come out again, or pixels and cells would not line up.
  // Every refusal comes before the first cell is written.
  if (screen.width != fit.width || screen.height != (fit.height + 1) / 2) return false;
  std::optional<PictureMixes> picture =
      MixesOfPicture(frame, fit.width, fit.height, kPictureEntries);
  if (!picture) return false;
  for (int y = 0; y < fit.height; y += 2) {
    for (int x = 0; x < fit.width; ++x) {
      const int top = picture->of_pixel[static_cast<std::size_t>(y) * fit.width + x];
      TermCell& cell = screen.cells[static_cast<std::size_t>(y / 2) * fit.width + x];
      const Rgb top_entry = PaletteEntryColour(PictureEntry(top));
      if (y + 1 == fit.height) {  // an odd last row: its lower half is black, as drawn direct
        cell = {kUpperHalfBlock, top_entry, kBlack, false};
        continue;
      }
      const int bottom = picture->of_pixel[static_cast<std::size_t>(y + 1) * fit.width + x];
      // Two equal halves become a space, so only the background has to be written for that cell.
      cell = top == bottom ? TermCell{' ', kBlack, top_entry, false}
                           : TermCell{kUpperHalfBlock, top_entry,
                                      PaletteEntryColour(PictureEntry(bottom)), false};
    }
  }
  // The position in this list is the mix number the cells were made from, so its order must be
  // kept for AppendPictureChanges.
  mixes = std::move(picture->colours);
  return true;
}

std::optional<bool> ForcedPalette(const char* rivex_palette) {
  if (rivex_palette == nullptr) return std::nullopt;
  if (std::strcmp(rivex_palette, "on") == 0) return true;
  if (std::strcmp(rivex_palette, "off") == 0) return false;
  return std::nullopt;
}

bool PaletteAnswers::complete() const {
  // Take stores only colours that passed IsRgbColour, which are never empty, so an empty string
  // marks an entry without an answer.
  for (const std::string& colour_text : answered) {
    if (colour_text.empty()) return false;
  }
  return true;
}

void PaletteAnswers::Take(std::string_view answer) {
  if (!answer.starts_with(kOscStart)) return;
  answer.remove_prefix(kOscStart.size());
  if (answer.ends_with(kSt)) {
    answer.remove_suffix(kSt.size());
  } else if (answer.ends_with('\a')) {
    answer.remove_suffix(1);
  } else {
    return;
  }
  int entry = 0;
  std::size_t digits = 0;
  // At most three digits are read, which keeps the number to 999; a fourth digit then fails the
  // test for the semicolon.
  while (digits < answer.size() && digits < 3 && answer[digits] >= '0' && answer[digits] <= '9') {
    entry = entry * 10 + (answer[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= answer.size() || answer[digits] != ';') return;
  const std::string_view colour_text = answer.substr(digits + 1);
  if (!IsRgbColour(colour_text)) return;
  // Entries from 16 up have no slot. A second answer for the same entry replaces the first.
  if (entry < kPaletteEntries) answered[entry] = std::string(colour_text);
  if (entry == kTerminalEntries - 1) answered_last = true;
}

std::string PaletteRestoreBytes(const PaletteAnswers& answers) {
  if (!answers.complete()) return {};
  // The last semicolon is left off because the loop writes one before each entry.
  std::string out(kOscStart.substr(0, kOscStart.size() - 1));
  for (int k = 0; k < kPaletteEntries; ++k) {
    out += ';';
    out += std::to_string(k);
    out += ';';
    out += answers.answered[k];
  }
  out += kSt;
  return out;
}

void AppendPaletteChanges(std::string& out, KnownPalette& known, const PaletteColours& wanted) {
  bool any = false;
  for (int k = 0; k < kPaletteEntries; ++k) AppendChange(out, any, known, k, wanted[k]);
  if (any) out += kSt;
}

void AppendPictureChanges(std::string& out, KnownPalette& known, std::span<const Rgb> mixes) {
  bool any = false;
  // The limit protects the text colours: mix 239 is entry 16, and mix 240 would be entry 15.
  for (std::size_t mix = 0; mix < mixes.size() && mix < kPictureEntries; ++mix) {
    AppendChange(out, any, known, PictureEntry(static_cast<int>(mix)), mixes[mix]);
  }
  if (any) out += kSt;
}

std::string PictureEntriesResetBytes(int mixes) {
  // OSC 104 without any numbers resets the whole palette, so no mixes must give no bytes at all. A
  // KnownPalette kept by the caller does not learn of this reset.
  if (mixes <= 0) return {};
  std::string out = "\x1b]104";
  for (int mix = 0; mix < mixes && mix < kPictureEntries; ++mix) {
    out += ';';
    out += std::to_string(PictureEntry(mix));
  }
  out += kSt;
  return out;
}

}  // namespace rivex

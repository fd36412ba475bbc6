#include "hosts/terminal/terminal_palette.h"

#include <cstring>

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
  out += kDigits[v >> 4];
  out += kDigits[v & 15];
}

}  // namespace

PaletteColours TextPaletteColours(const Frame& frame) {
  PaletteColours colours;
  for (int k = 0; k < kPaletteEntries; ++k) {
    colours[k] = TextColour(frame.dac, frame.attribute_registers, k);
  }
  return colours;
}

bool InPaletteEntries(const Frame& frame, TermScreen& screen) {
  if (frame.mode == 0x13 || !PlaceTextScreen(screen.columns, screen.rows).fits) return false;
  if (screen.width != kScreenColumns || screen.height != kScreenRows) return false;
  for (std::size_t at = 0; at < screen.cells.size(); ++at) {
    const std::uint8_t attr = frame.text[2 * at + 1];
    // As the cell's look has it: bit 7 blinks, so the background has three bits.
    screen.cells[at].fg = PaletteEntryColour(attr & 15);
    screen.cells[at].bg = PaletteEntryColour((attr >> 4) & 7);
  }
  return true;
}

std::optional<bool> ForcedPalette(const char* rivex_palette) {
  if (rivex_palette == nullptr) return std::nullopt;
  if (std::strcmp(rivex_palette, "on") == 0) return true;
  if (std::strcmp(rivex_palette, "off") == 0) return false;
  return std::nullopt;
}

bool PaletteAnswers::complete() const {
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
  while (digits < answer.size() && digits < 3 && answer[digits] >= '0' && answer[digits] <= '9') {
    entry = entry * 10 + (answer[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= answer.size() || answer[digits] != ';') return;
  if (entry >= kPaletteEntries) return;
  const std::string_view colour_text = answer.substr(digits + 1);
  if (IsRgbColour(colour_text)) answered[entry] = std::string(colour_text);
}

std::string PaletteRestoreBytes(const PaletteAnswers& answers) {
  if (!answers.complete()) return {};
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
  for (int k = 0; k < kPaletteEntries; ++k) {
    if (known[k] == wanted[k]) continue;
    out += any ? ";" : "\x1b]4;";
    any = true;
    out += std::to_string(k);
    out += ";rgb:";
    AppendHexByte(out, wanted[k].r);
    out += '/';
    AppendHexByte(out, wanted[k].g);
    out += '/';
    AppendHexByte(out, wanted[k].b);
    known[k] = wanted[k];
  }
  if (any) out += kSt;
}

}  // namespace rivex

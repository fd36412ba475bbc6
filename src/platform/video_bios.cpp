// The video BIOS services and the equipment list.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace rivex {

// Mode 7 has its text at its own address, every other mode at the colour one. The mode byte is
// read afresh at each call, so the answer follows the last SetMode.
std::uint32_t VideoBios::TextBase() const {
  return m_.memory.Peek(addr::kBiosMode) == 7 ? addr::kMonoText : addr::kColourText;
}

void VideoBios::SetMode(std::uint8_t al) {
  Note(0x00);
  // Bit 7 of AL asks for the screen memory to be kept and the rest is the mode: 0x83 sets mode 3
  // without clearing.
  const std::uint8_t mode = al & 0x7F;
  const bool keep_memory = (al & 0x80) != 0;
  Memory& mem = m_.memory;
  // The mode must be stored before the clearing below, since TextBase reads it to choose the
  // memory to blank.
  mem.Poke(addr::kBiosMode, mode);
  if (mode == kPictureMode) {
    mem.Poke16(addr::kBiosColumns, 40);
    if (!keep_memory) std::memset(mem.At(addr::kPictureMemory), 0, kPictureBytes);
    m_.vga.LoadDefaultPicturePalette();
  } else {
    mem.Poke16(addr::kBiosColumns, kScreenColumns);
    if (!keep_memory) {
      const std::uint32_t base = TextBase();
      // Each word is a blank (0x20) with attribute 7; 0x4000 words cover 32 KB, more than one
      // screen.
      for (std::uint32_t i = 0; i < 0x4000; ++i) mem.Poke16(base + 2 * i, 0x0720);
    }
    m_.vga.LoadDefaultTextPalette();
  }
  if (m_.config().ega_bios) {  // the EGA's own fields of the data area
    mem.Poke(addr::kBiosRows, kScreenRows - 1);
    mem.Poke16(addr::kBiosCharHeight, m_.config().font_height);
  }
  mem.Poke16(addr::kBiosCursor, 0);
  // A mode set shows the cursor again.
  mem.Poke(addr::kBiosCursorShape, 7);
  mem.Poke(addr::kBiosCursorShape + 1, 6);
}

void VideoBios::SetCursorShape(std::uint8_t ch, std::uint8_t cl) {
  Note(0x01);
  m_.memory.Poke(addr::kBiosCursorShape, cl);
  m_.memory.Poke(addr::kBiosCursorShape + 1, ch);
}

void VideoBios::SetCursorPosition(std::uint8_t bh, std::uint8_t dh, std::uint8_t dl) {
  Note(0x02);
  if (bh != 0) return;  // the program uses display page 0 only
  m_.memory.Poke(addr::kBiosCursor, dl);
  m_.memory.Poke(addr::kBiosCursor + 1, dh);
}

VideoBios::CursorInfo VideoBios::GetCursorPosition(std::uint8_t bh) const {
  Note(0x03);
  const Memory& mem = m_.memory;
  // Each page has a two-byte entry, column first and then row, and the mask keeps BH within eight
  // pages. The cursor shape is one pair for all of them.
  const std::uint32_t at = addr::kBiosCursor + 2u * (bh & 7);
  return {mem.Peek(at + 1), mem.Peek(at), mem.Peek(addr::kBiosCursorShape + 1),
          mem.Peek(addr::kBiosCursorShape)};
}

// Moves the window's rows up and fills the freed ones with blanks in attribute BH. With rows 3 to
// 12 and AL = 2, row 3 takes row 5 and rows 11 and 12 become blank. Corners beyond the screen are
// clipped, and an inverted window changes nothing.
void VideoBios::ScrollUp(std::uint8_t al, std::uint8_t bh, std::uint8_t ch, std::uint8_t cl,
                         std::uint8_t dh, std::uint8_t dl) {
  Note(0x06);
  const int columns = m_.memory.Peek16(addr::kBiosColumns);
  const int top = ch, left = cl;
  const int bottom = std::min<int>(dh, kScreenRows - 1);
  const int right = std::min<int>(dl, columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int lines = (al == 0 || al >= height) ? height : al;  // 0 clears the window
  const std::uint32_t base = TextBase();
  const std::uint16_t blank = static_cast<std::uint16_t>((bh << 8) | ' ');
  // Top to bottom matters: each row is read from further down before it is itself overwritten.
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      const std::uint32_t to = base + 2u * (row * columns + col);
      const int from_row = row + lines;
      const std::uint16_t cell =
          from_row <= bottom ? m_.memory.Peek16(base + 2u * (from_row * columns + col)) : blank;
      m_.memory.Poke16(to, cell);
    }
  }
}

void VideoBios::WriteCharAttr(std::uint8_t al, std::uint8_t bl, std::uint8_t bh, std::uint16_t cx) {
  Note(0x09);
  if (bh != 0) return;
  const int columns = m_.memory.Peek16(addr::kBiosColumns);
  const std::uint16_t cursor = m_.memory.Peek16(addr::kBiosCursor);
  // The cursor word has the row in its high byte: row 2, column 5 on 80 columns is cell 165. The
  // run goes on into the following rows, stops at the end of the screen and leaves the cursor
  // where it was.
  std::uint32_t cell = static_cast<std::uint32_t>((cursor >> 8) * columns + (cursor & 0xFF));
  const std::uint16_t word = static_cast<std::uint16_t>((bl << 8) | al);
  for (std::uint16_t i = 0; i < cx && cell < kTextScreenBytes / 2; ++i, ++cell) {
    m_.memory.Poke16(TextBase() + 2 * cell, word);
  }
}

VideoBios::ModeInfo VideoBios::GetMode() const {
  Note(0x0F);
  return {m_.memory.Peek(addr::kBiosMode),
          static_cast<std::uint8_t>(m_.memory.Peek16(addr::kBiosColumns)), 0};
}

void VideoBios::LoadDacBlock(std::uint16_t bx, std::uint16_t cx, const std::uint8_t* table) {
  Note(0x10);
  auto& dac = m_.vga.dac();
  // BX is the first colour register and CX the number of registers, three bytes each. A block
  // reaching past register 255 is cut there: BX = 250 with CX = 10 loads six. The mask keeps the
  // six bits a DAC component has.
  for (std::uint16_t i = 0; i < cx && bx + i < 256; ++i) {
    for (int c = 0; c < 3; ++c) dac[3 * (bx + i) + c] = table[3 * i + c] & 0x3F;
  }
}

// An EGA or VGA BIOS answers from its fields of the data area; an older one does not know
// the request and leaves the registers alone.
VideoBios::FontInfo VideoBios::GetFontInfo(std::uint8_t /*bh*/, std::uint16_t cx,
                                           std::uint8_t dl) const {
  Note(0x11);
  if (!m_.config().ega_bios) return {cx, dl};
  return {m_.memory.Peek16(addr::kBiosCharHeight), m_.memory.Peek(addr::kBiosRows)};
}

VideoBios::EgaInfo VideoBios::GetEgaInfo(std::uint16_t bx) const {
  Note(0x12);
  if (!m_.config().ega_bios) return {bx, 0};  // no EGA or VGA BIOS: BX comes back as it went
  const std::uint16_t bh = m_.config().mono_display ? 1 : 0;
  constexpr std::uint16_t kMemory256K = 3;
  // For the request 0x0010 this gives BX 0x0003 on a colour display and 0x0103 on a mono one. Both
  // differ from the request, which is how DisplayProbe::HasEgaBios tells that the BIOS answered.
  return {static_cast<std::uint16_t>((bh << 8) | kMemory256K), 0x0009};
}

std::uint16_t VideoBios::Equipment() const {
  // The setting lands in bits 4 and 5, so 2 gives 0x20 and 3 gives 0x30; the other equipment bits
  // stay 0.
  return static_cast<std::uint16_t>((m_.config().equipment_video & 3) << 4);
}

}  // namespace rivex

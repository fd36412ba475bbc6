// The VGA registers and the video BIOS services.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace rivex {

namespace {

// The status register follows the 70 Hz frame: the vertical retrace at the start of
// each frame, inside a longer vertical blank during which the display is off.
constexpr std::int64_t kRetraceUs = 400;
constexpr std::int64_t kBlankUs = 1400;

// The 64 colours of the EGA, as the BIOS loads them into DAC entries 0 to 63 for the
// text modes: bits 0-2 give two thirds of blue, green, red; bits 3-5 one third.
void LoadEgaColours(std::array<std::uint8_t, 768>& dac) {
  for (int i = 0; i < 64; ++i) {
    const auto part = [i](int high, int low) {
      return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    dac[3 * i + 0] = part(2, 5);
    dac[3 * i + 1] = part(1, 4);
    dac[3 * i + 2] = part(0, 3);
  }
}

constexpr std::array<std::uint8_t, 16> kTextAttributeRegisters = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

std::uint8_t Vga::StatusAt(std::int64_t time_us) {
  const std::int64_t into = time_us - Machine::FrameStartUs(Machine::FrameAt(time_us));
  std::uint8_t status = 0;
  if (into < kRetraceUs) status |= kStatusRetrace;
  if (into < kBlankUs) status |= kStatusDisplayOff;
  return status;
}

std::int64_t Vga::NextStatusChange(std::int64_t time_us) {
  const std::int64_t start = Machine::FrameStartUs(Machine::FrameAt(time_us));
  const std::int64_t into = time_us - start;
  if (into < kRetraceUs) return start + kRetraceUs;
  if (into < kBlankUs) return start + kBlankUs;
  return Machine::FrameStartUs(Machine::FrameAt(time_us) + 1);
}

// A polling loop on the status port never spins: once a read has given the same answer
// three times running with nothing else done in between, the machine sleeps until the
// signal next changes and answers as of that moment. A loop that ends on the answer it
// last saw still gets it at once, and so does a wait that follows other work.
std::uint8_t Vga::ReadStatus() {
  attribute_flip_ = false;  // reading 3DAh resets the attribute controller's flip-flop
  std::int64_t now = m_.NowUs();
  m_.OnTime(now);
  std::uint8_t status = StatusAt(now);
  if (last_status_ == status && ++repeats_ >= 2) {
    now = NextStatusChange(now);
    m_.SleepUntil(now);
    status = StatusAt(now);
  }
  if (last_status_ != status) repeats_ = 0;
  last_status_ = status;
  return status;
}

std::uint8_t Vga::In(std::uint16_t port) {
  switch (port) {
    case kInputStatus:
      return ReadStatus();
    case kDacData: {  // red, green, blue of the read index, then on to the next entry
      const std::uint8_t v = dac_[3 * read_index_ + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
      }
      return v;
    }
    case kDacWriteIndex:
      return write_index_;
    case kAttributeRead:
      return attribute_[attribute_index_ & 0x0F];
    default:
      return 0xFF;
  }
}

void Vga::Out(std::uint16_t port, std::uint8_t value) {
  if (on_out) on_out(port, value);
  NoteActivity();
  switch (port) {
    case kDacReadIndex:
      read_index_ = value;
      read_component_ = 0;
      break;
    case kDacWriteIndex:
      write_index_ = value;
      write_component_ = 0;
      break;
    case kDacData:  // 6-bit components; the write index advances after blue
      dac_[3 * write_index_ + write_component_] = value & 0x3F;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;
      }
      break;
    case kAttributePort:  // index and data alternate
      if (!attribute_flip_) {
        attribute_index_ = value & 0x1F;
      } else if (attribute_index_ < 16) {
        attribute_[attribute_index_] = value & 0x3F;
      }
      attribute_flip_ = !attribute_flip_;
      break;
    default:
      break;
  }
}

void Vga::LoadDefaultTextPalette() {
  dac_.fill(0);
  LoadEgaColours(dac_);
  attribute_ = kTextAttributeRegisters;
}

void Vga::LoadDefaultPicturePalette() {
  // The 16 colours of the text modes, then a ramp of greys.
  dac_.fill(0);
  std::array<std::uint8_t, 768> ega{};
  LoadEgaColours(ega);
  for (int i = 0; i < 16; ++i) {
    std::copy_n(&ega[3 * kTextAttributeRegisters[i]], 3, &dac_[3 * i]);
  }
  constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                   28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) std::fill_n(&dac_[3 * (16 + i)], 3, kGreys[i]);
  for (int i = 0; i < 16; ++i) attribute_[i] = static_cast<std::uint8_t>(i);
}

std::uint32_t VideoBios::TextBase() const {
  return m_.memory.Peek(addr::kBiosMode) == 7 ? addr::kMonoText : addr::kColourText;
}

void VideoBios::SetMode(std::uint8_t al) {
  Note(0x00);
  const std::uint8_t mode = al & 0x7F;
  const bool keep_memory = (al & 0x80) != 0;
  Memory& mem = m_.memory;
  mem.Poke(addr::kBiosMode, mode);
  if (mode == 0x13) {
    mem.Poke16(addr::kBiosColumns, 40);
    if (!keep_memory) std::memset(mem.At(addr::kPictureMemory), 0, kPictureBytes);
    m_.vga.LoadDefaultPicturePalette();
  } else {
    mem.Poke16(addr::kBiosColumns, kScreenColumns);
    if (!keep_memory) {
      const std::uint32_t base = TextBase();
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
  const std::uint32_t at = addr::kBiosCursor + 2u * (bh & 7);
  return {mem.Peek(at + 1), mem.Peek(at), mem.Peek(addr::kBiosCursorShape + 1),
          mem.Peek(addr::kBiosCursorShape)};
}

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
  return {static_cast<std::uint16_t>((bh << 8) | kMemory256K), 0x0009};
}

std::uint16_t VideoBios::Equipment() const {
  return static_cast<std::uint16_t>((m_.config().equipment_video & 3) << 4);
}

}  // namespace rivex

// The VGA registers.
#include <algorithm>

#include "platform/machine.h"

namespace rivex {

namespace {

// The 64 colours of the EGA, as the BIOS loads them into DAC entries 0 to 63 for the
// text modes: bits 0-2 give two thirds of blue, green, red; bits 3-5 one third.
void LoadEgaColours(std::array<std::uint8_t, kDacBytes>& dac) {
  for (int i = 0; i < 64; ++i) {
    const auto part = [i](int high, int low) {
      return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    dac[3 * i + 0] = part(2, 5);
    dac[3 * i + 1] = part(1, 4);
    dac[3 * i + 2] = part(0, 3);
  }
}

constexpr std::array<std::uint8_t, kAttributeRegisterCount> kTextAttributeRegisters = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

std::uint8_t Vga::StatusAt(std::int64_t time_us) {
  const std::int64_t into = time_us - FrameStartUs(FrameAt(time_us));
  std::uint8_t status = 0;
  if (into < kRetraceUs) status |= kStatusRetrace;
  if (into < kBlankUs) status |= kStatusDisplayOff;
  return status;
}

std::int64_t Vga::NextStatusChange(std::int64_t time_us) {
  const std::int64_t start = FrameStartUs(FrameAt(time_us));
  const std::int64_t into = time_us - start;
  if (into < kRetraceUs) return start + kRetraceUs;
  if (into < kBlankUs) return start + kBlankUs;
  return FrameStartUs(FrameAt(time_us) + 1);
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
  std::array<std::uint8_t, kDacBytes> ega{};
  LoadEgaColours(ega);
  for (int i = 0; i < 16; ++i) {
    std::copy_n(&ega[3 * kTextAttributeRegisters[i]], 3, &dac_[3 * i]);
  }
  constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                   28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) std::fill_n(&dac_[3 * (16 + i)], 3, kGreys[i]);
  for (int i = 0; i < 16; ++i) attribute_[i] = static_cast<std::uint8_t>(i);
}

}  // namespace rivex

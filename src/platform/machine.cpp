/*
 * Keeps emulated time moving and hands pictures to the host. SleepUntil waits in steps that end at
 * frame starts and calls OnTime after each, which presents when the frame number differs from
 * last_frame_. CurrentFrame gathers the picture from emulated memory and the VGA registers.
 */
#include "platform/machine.h"

namespace rivex {

Machine::Machine(Host& host, MachineConfig config, std::unique_ptr<DosFolder> folder)
    : host_(host),
      config_(config),
      folder_(folder ? std::move(folder) : std::make_unique<DiskFolder>()) {
  // The mode set homes the cursor, so the cursor is placed after it.
  bios.SetMode(3);
  bios.SetCursorPosition(0, kScreenRows - 1, 0);
}

std::int64_t Machine::NowUs() {
  return host_.NowUs();
}

void Machine::OnTime(std::int64_t now_us) {
  const std::int64_t frame = FrameAt(now_us);
  // Several frames passed at once give one present.
  if (frame != last_frame_) {
    last_frame_ = frame;
    Present();
  }
}

void Machine::SleepUntil(std::int64_t until_us) {
  // Wake at every frame start on the way, so that a long wait still shows what changes.
  for (;;) {
    const std::int64_t now = NowUs();
    if (now >= until_us) break;
    const std::int64_t next_frame = FrameStartUs(FrameAt(now) + 1);
    host_.Wait(std::min(until_us, next_frame), false, keyboard);
    OnTime(NowUs());
  }
}

void Machine::Pause(int ms) {
  Present();
  // Widened before multiplying, since 32 bits would overflow above 2,147,483 ms.
  SleepUntil(NowUs() + static_cast<std::int64_t>(ms) * 1000);
}

Frame Machine::CurrentFrame() {
  Frame f;
  f.mode = memory.Peek(addr::kBiosMode);
  f.text = {memory.At(bios.TextBase()), kTextScreenBytes};
  f.pixels = {memory.At(addr::kPictureMemory), kPictureBytes};
  f.dac = vga.dac();
  f.attribute_registers = vga.attribute_registers();
  const std::uint16_t cursor = memory.Peek16(addr::kBiosCursor);
  f.cursor_column = static_cast<std::uint8_t>(cursor & 0xFF);
  f.cursor_row = static_cast<std::uint8_t>(cursor >> 8);
  f.cursor_start = memory.Peek(addr::kBiosCursorShape + 1);
  f.cursor_end = memory.Peek(addr::kBiosCursorShape);
  // Bit 5 of the start line hides the cursor: 0x26 hides it, 0x06 shows it.
  f.cursor_visible = f.mode != kPictureMode && (f.cursor_start & 0x20) == 0;
  f.time_us = NowUs();
  return f;
}

void Machine::Present() {
  host_.Present(CurrentFrame());
}

}  // namespace rivex

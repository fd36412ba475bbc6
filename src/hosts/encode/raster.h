// The pixels a VGA monitor shows for a frame: the 80x25 text screen as 720x400 dots in
// 9x16 cells of the VGA font, or the 320x200 picture of mode 13h.
#pragma once

#include <cstdint>

#include "hosts/encode/vga_font.h"
#include "hosts/look/image.h"
#include "platform/host.h"

namespace rivex {

inline constexpr int kTextRasterWidth = kScreenColumns * kCellWidth;
inline constexpr int kTextRasterHeight = kScreenRows * kCellHeight;
static_assert(kTextRasterWidth == 720 && kTextRasterHeight == 400);

// Mode 13h gives 320x200 pixels through the DAC; every other mode, the text screen with
// colours through the attribute registers and the DAC. `blink_on` is the phase of blinking
// characters (off: they show only their background); `cursor_on` the phase of the cursor,
// which is drawn only when the frame shows it.
Image RasterOfFrame(const Frame& frame, bool blink_on, bool cursor_on = true);

// The VGA's blink phases at a moment of the 70 Hz display (display.h's blink counter).
struct BlinkPhase {
  bool text_on = true;
  bool cursor_on = true;
};
BlinkPhase BlinkPhaseAt(std::int64_t time_us);

}  // namespace rivex

// The display the VGA drives, as its monitor sees it: the screens of the modes the program
// uses, the size of the palette, and the 70 Hz frame clock with the retrace, blank and
// blink it times. The VGA and the video BIOS work to these numbers and the hosts draw by
// them, so each is stated here, once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rivex {

// The text modes' screen: 80x25 cells of a character byte, then an attribute byte.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kTextScreenBytes = 2 * kScreenColumns * kScreenRows;
static_assert(kTextScreenBytes == 4000);

// Mode 13h: a picture of 320x200 pixels, a byte each, coloured through the DAC.
inline constexpr std::uint8_t kPictureMode = 0x13;
inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
inline constexpr std::size_t kPictureBytes = std::size_t{kPictureWidth} * kPictureHeight;
static_assert(kPictureBytes == 64000);

// The DAC's 256 entries of red, green, blue, and the attribute controller's 16 registers
// that map a text colour to an entry.
inline constexpr std::size_t kDacBytes = 3 * 256;
inline constexpr std::size_t kAttributeRegisterCount = 16;

// The frame clock: 70 frames a second. Frame k starts at the first whole microsecond at or
// after k/70 s.
inline constexpr std::int64_t kFramesPerSecond = 70;
constexpr std::int64_t FrameStartUs(std::int64_t frame) {
  return (frame * 1000000 + kFramesPerSecond - 1) / kFramesPerSecond;
}
constexpr std::int64_t FrameAt(std::int64_t time_us) {
  return time_us * kFramesPerSecond / 1000000;
}
static_assert(FrameStartUs(1) == 14286 && FrameStartUs(kFramesPerSecond) == 1000000);

// Each frame begins with the vertical retrace, inside a vertical blank during which the
// display is off; the rest of the frame the display draws.
inline constexpr std::int64_t kRetraceUs = 400;
inline constexpr std::int64_t kBlankUs = 1400;
static_assert(kRetraceUs < kBlankUs && kBlankUs < FrameStartUs(1));

// The blink counter: the cursor changes phase every 8 frames, blinking characters every 16;
// both start on.
inline constexpr std::int64_t kCursorBlinkFrames = 8;
inline constexpr std::int64_t kTextBlinkFrames = 16;

}  // namespace rivex

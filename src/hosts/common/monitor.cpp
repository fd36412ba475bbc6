/*
 * Keeps a copy of the last frame that differed and turns it into a scaled picture only when
 * something visible has changed. Hold compares and copies the frame, works out what in it can
 * blink and raises a serial. Changed sets that serial and the blink phase against those of the
 * last drawing, and Draw rasterises, scales and records what it used. NextChangeUs tells a waiting
 * host when blinking alone will call for another drawing.
 */
#include "hosts/common/monitor.h"

#include <algorithm>

#include "hosts/encode/raster.h"
#include "hosts/encode/vga_font.h"
#include "hosts/look/colours.h"

namespace rivex {

namespace {

template <typename A, typename B>
bool Same(const A& a, const B& b) {
  // The four-iterator form compares lengths too, so ranges of different sizes are unequal and
  // neither is read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool SameScreen(const FrameCopy& a, const Frame& b) {
  return a.mode == b.mode && Same(a.text, b.text) && Same(a.pixels, b.pixels) &&
         Same(a.dac, b.dac) && Same(a.attribute_registers, b.attribute_registers) &&
         a.cursor_visible == b.cursor_visible && a.cursor_column == b.cursor_column &&
         a.cursor_row == b.cursor_row && a.cursor_start == b.cursor_start &&
         a.cursor_end == b.cursor_end;
}

// Whether the raster draws any line of the cursor for the frame.
bool ShowsCursor(const FrameCopy& f) {
  // These tests must agree with DrawCursor in the raster code: otherwise a visible cursor would
  // stop blinking, or a hidden one would cause needless redraws.
  if (f.mode == kPictureMode || !f.cursor_visible || (f.cursor_start & 0x20) != 0) return false;
  if (f.cursor_column >= kScreenColumns || f.cursor_row >= kScreenRows) return false;
  // A start of 7 with an end of 6 draws no line, so such a cursor counts as not shown.
  return (f.cursor_start & 0x1F) <= std::min(f.cursor_end & 0x1F, kCellHeight - 1);
}

bool HasBlinkingCells(const FrameCopy& f) {
  if (f.mode == kPictureMode) return false;
  // Attributes are the odd bytes of the text, each after its character.
  for (std::size_t i = 1; i < f.text.size(); i += 2) {
    if (ShowAttribute(f.text[i]).blink) return true;
  }
  return false;
}

}  // namespace

ImageSize ScreenSize(int factor) {
  return ScaledSize(kTextRasterWidth, kTextRasterHeight, factor, true);
}

int FittingFactor(int width, int height) {
  int factor = 1;
  for (;;) {
    // For 1500x1100, factor 2 (1440x1080) fits and factor 3 (2160x1620) does not, so 2 is
    // returned.
    const ImageSize next = ScreenSize(factor + 1);
    if (next.width > width || next.height > height) return factor;
    ++factor;
  }
}

std::int64_t NextBlinkChangeUs(std::int64_t time_us, bool text_only) {
  const std::int64_t period = text_only ? kTextBlinkFrames : kCursorBlinkFrames;
  // Strictly later, even on a boundary: with a period of 8, frame 21 gives 24 and frame 24 gives
  // 32.
  const std::int64_t next = (FrameAt(time_us) / period + 1) * period;
  return FrameStartUs(next);
}

void Monitor::Hold(const Frame& frame) {
  if (holding_ && SameScreen(frame_, frame)) return;
  frame_.Hold(frame);
  holding_ = true;
  has_blinking_cells_ = HasBlinkingCells(frame_);
  shows_cursor_ = ShowsCursor(frame_);
  ++held_serial_;
}

Monitor::Phase Monitor::PhaseAt(std::int64_t time_us) const {
  const BlinkPhase phase = BlinkPhaseAt(time_us);
  // A phase nothing shows stays true, so its flips never make two phases unequal.
  return {!has_blinking_cells_ || phase.text_on, !shows_cursor_ || phase.cursor_on};
}

bool Monitor::Changed(std::int64_t time_us) const {
  return !drawn_ || drawn_serial_ != held_serial_ || drawn_phase_ != PhaseAt(time_us);
}

const Image& Monitor::Draw(std::int64_t time_us, int factor) {
  factor = std::max(1, factor);
  // Changed knows nothing of the factor, so it is compared here.
  if (!Changed(time_us) && drawn_factor_ == factor) return picture_;
  const Phase phase = PhaseAt(time_us);
  Image scaled = Scaled(RasterOfFrame(frame_.view(), phase.text_on, phase.cursor_on), factor, true);
  const ImageSize screen = ScreenSize(factor);
  if (scaled.width == screen.width && scaled.height == screen.height) {
    picture_ = std::move(scaled);
  } else {  // the picture of mode 13h, in the middle of the text screen's area
    picture_ = Image(screen.width, screen.height);
    // At factor 1, 640x480 inside 720x540 gives left 40 and top 30.
    const int left = (screen.width - scaled.width) / 2, top = (screen.height - scaled.height) / 2;
    for (int y = 0; y < scaled.height; ++y) {
      std::copy_n(&scaled.At(0, y), scaled.width, &picture_.At(left, top + y));
    }
  }
  drawn_ = true;
  drawn_serial_ = held_serial_;
  drawn_phase_ = phase;
  drawn_factor_ = factor;
  return picture_;
}

std::int64_t Monitor::NextChangeUs(std::int64_t time_us) const {
  // The cursor's period of 8 frames divides the text's 16, so its changes include those of
  // blinking cells.
  if (shows_cursor_) return NextBlinkChangeUs(time_us, false);
  if (has_blinking_cells_) return NextBlinkChangeUs(time_us, true);
  return Host::kForever;
}

}  // namespace rivex

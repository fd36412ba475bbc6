#include "hosts/encode/raster.h"

#include <algorithm>
#include <array>

#include "hosts/encode/vga_font.h"
#include "hosts/look/screen_look.h"

namespace rivex {

namespace {

Image RasterOfPicture(const Frame& frame) {
  const std::array<Rgb, 256> colours = DacColours(frame);
  Image image(kPictureWidth, kPictureHeight);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colours[frame.pixels[i]];
  return image;
}

// Paints scan lines of the cursor's cell in its character's foreground colour. The shape
// is the cursor start and end registers' 5-bit lines: bit 5 of the start hides the cursor,
// and a start below the end draws no line; lines past the cell's last are not drawn.
void DrawCursor(const Frame& frame, Image& image) {
  if (!frame.cursor_visible || (frame.cursor_start & 0x20) != 0) return;
  const int first = frame.cursor_start & 0x1F;
  const int last = std::min(frame.cursor_end & 0x1F, kCellHeight - 1);
  const int column = frame.cursor_column, row = frame.cursor_row;
  if (column >= kScreenColumns || row >= kScreenRows) return;
  const Rgb colour = LookOfTextCell(frame, column, row).fg;
  for (int y = first; y <= last; ++y) {
    Rgb* line = &image.At(column * kCellWidth, row * kCellHeight + y);
    std::fill(line, line + kCellWidth, colour);
  }
}

Image RasterOfText(const Frame& frame, bool blink_on, bool cursor_on) {
  Image image(kTextRasterWidth, kTextRasterHeight);
  const std::vector<GlyphCell> cells = TextScreenCells(frame);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const GlyphCell& look = cells[static_cast<std::size_t>(row) * kScreenColumns + column];
      const bool blanked = look.blink && !blink_on;
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint16_t dots = blanked ? 0 : VgaCellRow(look.glyph, y);
        Rgb* line = &image.At(column * kCellWidth, row * kCellHeight + y);
        for (int x = 0; x < kCellWidth; ++x) {
          line[x] = (dots >> (kCellWidth - 1 - x) & 1) != 0 ? look.fg : look.bg;
        }
      }
    }
  }
  if (cursor_on) DrawCursor(frame, image);
  return image;
}

}  // namespace

Image RasterOfFrame(const Frame& frame, bool blink_on, bool cursor_on) {
  if (frame.mode == kPictureMode) return RasterOfPicture(frame);
  return RasterOfText(frame, blink_on, cursor_on);
}

BlinkPhase BlinkPhaseAt(std::int64_t time_us) {
  const std::int64_t frame = FrameAt(time_us);
  return {(frame / kTextBlinkFrames) % 2 == 0, (frame / kCursorBlinkFrames) % 2 == 0};
}

}  // namespace rivex

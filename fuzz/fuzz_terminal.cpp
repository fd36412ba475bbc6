// What the terminal and the kernel say, whatever they say: answers to the start-up
// questions fed in pieces, sizes in cells and pixels as the kernel holds them, and the
// logo placed and encoded as the host does it. The answers read in pieces as they read
// whole; the picture lies inside the terminal, in cells and in pixels; a picture drawn
// pixel for pixel has at most the most pixels, and its bytes are what its pixels can need
// at most; a picture drawn again is not encoded again. Overflows are the sanitizer's.
//
// Input: the kernel's size (columns, rows, window width and height in pixels: two bytes
// each), a byte of choices (the way of drawing, forced or as answered; fading in or out;
// whether the picture is encoded and read back: bits 3 to 5 all set), a
// fade step, a run of picture memory painted over the logo (an offset of two bytes, a piece
// with its length byte), a second size for a resize (all zero: none), then the answers, each
// piece with its length byte.
// max_len: 1024
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "assets/assets.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "hosts/encode/raster.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/terminal_bounds.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/terminal_screen.h"
#include "terminal/picture_decoders.h"
#include "terminal/picture_inside.h"

using namespace rivex;
using namespace rivex::fuzz;

namespace {

bool SameAnswers(const TerminalAnswers& a, const TerminalAnswers& b) {
  return a.truecolour == b.truecolour && a.kitty_graphics == b.kitty_graphics &&
         a.sixel == b.sixel && a.cell == b.cell && a.text_area == b.text_area &&
         a.complete == b.complete;
}

TerminalSize KernelSize(FuzzInput& in) {
  const int columns = in.Word(), rows = in.Word();
  const int pixel_width = in.Word(), pixel_height = in.Word();
  // The kernel's own rule: no columns or no rows is no size, and the host takes 80x25.
  if (columns == 0 || rows == 0) return {};
  return BoundedSize(columns, rows, pixel_width, pixel_height);
}

void CheckSize(const TerminalSize& size) {
  Expect(size.columns >= 1 && size.columns <= kMostColumns, "columns out of range", size.columns);
  Expect(size.rows >= 1 && size.rows <= kMostRows, "rows out of range", size.rows);
  Expect(size.pixel_width >= 0 && size.pixel_width <= size.columns * kMostCellWidth &&
             size.pixel_height >= 0 && size.pixel_height <= size.rows * kMostCellHeight,
         "window pixels out of range", size.pixel_width, size.pixel_height);
}

// The most bytes a sixel picture of that size and that many colours can take: a cursor move
// and the raster attributes; a register for each colour; and in each band, for each colour
// in it, its selection, the run up to the offset and at most one character a pixel.
std::size_t MostSixelBytes(const PixelPicture& at, std::size_t colours) {
  const std::size_t bands = static_cast<std::size_t>(at.y_offset + at.height + 5) / 6;
  const std::size_t in_band =
      std::min<std::size_t>(colours, 6 * static_cast<std::size_t>(at.width));
  return 64 + 24 * colours + bands * (1 + in_band * (16 + static_cast<std::size_t>(at.width)));
}

// The most a kitty picture of the 320x200 logo takes: its pixels as zlib may pack them at
// worst, in base64, with a command head for each chunk.
std::size_t MostKittyBytes() {
  constexpr std::size_t kRaw = 320 * 200 * 3;
  constexpr std::size_t kPacked = kRaw + kRaw / 1000 + 64;
  constexpr std::size_t kBase64 = (kPacked + 2) / 3 * 4;
  return 64 + kBase64 + (kBase64 / 4096 + 1) * 32;
}

// `raster` is the frame's picture, needed only with `encode`.
void CheckPicture(PictureCache& cache, const Image& raster, Graphics graphics,
                  const TerminalSize& size, CellSize cell, bool encode) {
  const bool sixel = graphics == Graphics::kSixel;
  const PixelPicture at = sixel ? PlaceSixelPicture(size.columns, size.rows, cell)
                                : PlacePixelPicture(size.columns, size.rows, cell);
  const std::string why = testing::WhyOutside(at, size.columns, size.rows, cell, sixel);
  if (!why.empty()) Finding(("the picture " + why).c_str(), at.left, at.top);
  Expect(at.fits == (cell.known() && PlaceTextScreen(size.columns, size.rows).fits),
         "placed where it does not fit, or not where it does");
  // The blank cells under it are where it is.
  const TermScreen under = ComposeUnderPicture(size.columns, size.rows);
  if (at.fits) {
    Expect(under.left <= at.column && under.left + under.width >= at.column + at.columns &&
               under.top <= at.row && under.top + under.height >= at.row + at.rows,
           "the picture lies off its blank cells", at.column, at.row);
  }
  if (graphics == Graphics::kBlocks || !at.fits || !encode) return;

  const std::size_t before = cache.encoded();
  const std::string bytes = cache.Bytes(raster, graphics, at);
  Expect(!bytes.empty(), "no bytes for a picture that fits");
  Expect(cache.Bytes(raster, graphics, at) == bytes, "the same picture gives other bytes");
  Expect(cache.encoded() <= before + 1, "one picture encoded twice",
         static_cast<long long>(cache.encoded() - before));
  if (sixel) {
    std::unordered_set<std::uint32_t> colours;
    for (const Rgb& p : raster.pixels) colours.insert(p.r << 16 | p.g << 8 | p.b);
    Expect(bytes.size() <= MostSixelBytes(at, colours.size()), "more sixel bytes than the most",
           static_cast<long long>(bytes.size()), static_cast<long long>(colours.size()));
    // Where the terminal is told to draw it, and the size it is told (the tests read the
    // pixels back; here the head is enough, and reading all costs as much as encoding).
    std::size_t head = 0;
    int column = -1, row = -1;
    Expect(testing::ReadCursorPosition(bytes, head, column, row), "no cursor move first");
    Expect(column == at.column && row == at.row, "sixel picture elsewhere", column, row);
    constexpr std::string_view kStart = "\x1bP9;1;0q\"1;1;";
    Expect(std::string_view(bytes).substr(head).starts_with(kStart), "no sixel string");
    head += kStart.size();
    const int width = testing::ReadNumber(bytes, head);
    Expect(head < bytes.size() && bytes[head++] == ';', "no raster height");
    const int height = testing::ReadNumber(bytes, head);
    Expect(width == at.x_offset + at.width && height == at.y_offset + at.height,
           "sixel picture of another size", width, height);
    Expect(std::string_view(bytes).ends_with("\x1b\\"), "sixel string not ended");
  } else {
    Expect(bytes.size() <= MostKittyBytes(), "more kitty bytes than the most",
           static_cast<long long>(bytes.size()));
  }
}

// The logo part way through a fade in or out, some of its memory painted over.
Image LogoFrame(std::uint8_t choices, int step, int paint_at, std::string_view paint) {
  FrameCopy frame;
  frame.mode = 0x13;
  std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
  for (std::size_t k = 0; k < paint.size() && paint_at + k < frame.pixels.size(); ++k) {
    frame.pixels[paint_at + k] = static_cast<std::uint8_t>(paint[k]);
  }
  for (std::size_t i = 0; i < frame.dac.size(); ++i) {
    const int full = LogoPalette[i];
    frame.dac[i] = static_cast<std::uint8_t>((choices & 4) != 0 ? std::max(full - step, 0)
                                                                : std::min(full, step));
  }
  return RasterOfFrame(frame.view(), true);
}

// A text screen as the machine starts, made once.
const FrameCopy& TextFrame() {
  static const FrameCopy frame;
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const TerminalSize first = KernelSize(in);
  const std::uint8_t choices = in.Byte();
  const int step = in.Int(0, 64);
  const int paint_at = in.Int(0, 63999);
  const std::string_view paint = in.Piece();
  const std::string_view resize = in.Bytes(8);
  FuzzInput resize_in(reinterpret_cast<const std::uint8_t*>(resize.data()), resize.size());
  const bool resized = resize.find_first_not_of('\0') != std::string_view::npos;
  const TerminalSize second = KernelSize(resize_in);
  std::vector<std::string_view> pieces;
  std::string whole;
  while (!in.empty()) {
    pieces.push_back(in.Piece());
    whole += pieces.back();
  }

  AnswerReader in_pieces, at_once;
  for (const std::string_view piece : pieces) in_pieces.Feed(piece);
  at_once.Feed(whole);
  Expect(SameAnswers(in_pieces.answers(), at_once.answers()), "pieces read otherwise than whole");
  const TerminalAnswers& answers = at_once.answers();

  // Encoding costs a hundred placements: one input in eight has it, so that the fuzzer
  // spends its time on the sizes.
  const bool encode = (choices & 0x38) == 0x38;
  // Only an encoded picture needs its pixels, which cost more than all the rest.
  const Image raster = encode ? LogoFrame(choices, step, paint_at, paint) : Image();

  Graphics graphics = GraphicsFromAnswers(answers);
  switch (choices & 3) {
    case 1:
      graphics = Graphics::kKitty;
      break;
    case 2:
      graphics = Graphics::kSixel;
      break;
    case 3:
      graphics = Graphics::kBlocks;
      break;
    default:
      break;
  }

  // The host works the cell out once, at start; a resize keeps it.
  const CellSize cell =
      CellSizeFrom(answers, first.columns, first.rows, first.pixel_width, first.pixel_height);
  if (cell.known()) {
    Expect(cell.width <= kMostCellWidth && cell.height <= kMostCellHeight, "cell out of range",
           cell.width, cell.height);
  }
  PictureCache cache;
  std::vector<TerminalSize> sizes = {first};
  if (resized) sizes.push_back(second);
  for (const TerminalSize& now : sizes) {
    CheckSize(now);
    CheckPicture(cache, raster, graphics, now, cell, encode);
    // In half blocks the picture takes whole cells, inside the terminal.
    if (PlaceTextScreen(now.columns, now.rows).fits) {
      const PictureFit fit = FitPicture(now.columns, now.rows);
      Expect(fit.width >= 1 && fit.height >= 1 && fit.left >= 0 && fit.top >= 0 &&
                 fit.left + fit.width <= now.columns && fit.top + (fit.height + 1) / 2 <= now.rows,
             "half blocks outside the terminal", fit.left, fit.top);
    }
    // The text screen, or the notice: only the drawn area is composed, inside the terminal.
    const TermScreen screen = ComposeScreen(TextFrame().view(), now.columns, now.rows);
    Expect(screen.left >= 0 && screen.top >= 0 && screen.left + screen.width <= now.columns &&
               screen.top + screen.height <= now.rows,
           "cells composed outside the terminal", screen.left, screen.top);
  }
  return 0;
}

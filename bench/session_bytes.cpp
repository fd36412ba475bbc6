// Bytes a whole reading session writes to an 80x25 terminal: the program run headless on a
// magazine folder (examples/ by default) with the keys Enter (an issue), Enter (an article),
// five Page Down, Esc (back), Esc, Esc (the farewell show, to its end), and every frame it
// offers drawn as the terminal host draws it, one after the other, at every colour depth,
// with the text screens in direct colours and in the terminal's palette, and the logo in
// half blocks, kitty graphics and sixel (a cell of 10x20 pixels).
//   build/bench/session_bytes [FOLDER]   prints one "name: value" line each
// Also a fade step of the issue menu (the 32nd of its fade in) at each way, and the share of
// each session the farewell logo's frames take. In the palette the logo in half blocks at
// 24 bits goes through the palette's top entries, as the terminal host draws it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program.h"
#include "hosts/encode/kitty.h"
#include "hosts/encode/raster.h"
#include "hosts/headless/headless_host.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_screen.h"
#include "marking_host.h"

namespace rivex {
namespace {

namespace fs = std::filesystem;

struct Session {
  std::vector<FrameCopy> frames;
  std::size_t menu = 0;  // the issue menu's first settled frame
};

Session Run(const fs::path& folder) {
  const fs::path home = fs::current_path();
  fs::current_path(folder);
  MarkingHost host;
  host.keep_frames = true;
  host.Press(HeadlessHost::kEnter);
  host.Press(HeadlessHost::kEnter);
  host.Press(HeadlessHost::kPageDown, 5);
  host.Press(HeadlessHost::kEsc, 3);
  {
    Machine machine(host);
    Program program(machine);
    try {
      program.Run();
    } catch (const ScriptEnded&) {
    } catch (...) {
    }
  }
  fs::current_path(home);
  return {host.frames, host.settled.empty() ? 0 : host.settled[0]};
}

// The frames drawn one after the other as the terminal host draws them.
std::size_t SessionBytes(const std::vector<FrameCopy>& frames, ColourDepth depth, bool palette,
                         Graphics graphics, std::size_t first = 0,
                         std::size_t last = static_cast<std::size_t>(-1)) {
  constexpr int kColumns = 80, kRows = 25;
  const CellSize cell{10, 20};
  ScreenRenderer renderer(depth);
  PictureCache pictures;
  Image shown_picture;
  bool picture_shown = false;
  std::size_t total = 0;
  for (std::size_t k = 0; k < frames.size() && k <= last; ++k) {
    const Frame frame = frames[k].view();
    std::string picture;
    TermScreen screen;
    if (frame.mode == 0x13 && graphics != Graphics::kBlocks) {
      const PixelPicture at = graphics == Graphics::kSixel
                                  ? PlaceSixelPicture(kColumns, kRows, cell)
                                  : PlacePixelPicture(kColumns, kRows, cell);
      screen = ComposeUnderPicture(kColumns, kRows);
      Image raster = RasterOfFrame(frame, true);
      if (!picture_shown || raster != shown_picture) {
        picture = pictures.Bytes(raster, graphics, at);
        shown_picture = std::move(raster);
        picture_shown = true;
      }
    } else {
      if (picture_shown) {
        if (graphics == Graphics::kKitty) {
          picture = KittyDelete(kPictureImageId);
        } else {
          renderer.Invalidate();
        }
        picture_shown = false;
      }
      screen = ComposeScreen(frame, kColumns, kRows);
    }
    PaletteColours colours;
    std::vector<Rgb> mixes;
    const bool in_palette = palette && InPaletteEntries(frame, screen);
    if (in_palette) {
      colours = TextPaletteColours(frame);
    } else if (palette && depth == ColourDepth::kTrueColour && graphics == Graphics::kBlocks) {
      InPictureEntries(frame, screen, mixes);
    }
    const std::size_t bytes =
        renderer.Render(screen, picture, in_palette ? &colours : nullptr, mixes).size();
    if (k >= first) total += bytes;
  }
  return total;
}

}  // namespace
}  // namespace rivex

int main(int argc, char** argv) {
  using namespace rivex;
  const Session session = Run(argc > 1 ? argv[1] : "examples");
  if (session.frames.size() < 200 || session.menu < 64) {
    std::fputs("session_bytes: the session did not reach the issue menu\n", stderr);
    return 1;
  }
  std::printf("frames: %zu\n", session.frames.size());
  const struct {
    const char* name;
    ColourDepth depth;
  } depths[] = {{"truecolor", ColourDepth::kTrueColour},
                {"256", ColourDepth::k256},
                {"16", ColourDepth::k16}};
  const struct {
    const char* name;
    Graphics graphics;
  } kinds[] = {
      {"blocks", Graphics::kBlocks}, {"kitty", Graphics::kKitty}, {"sixel", Graphics::kSixel}};
  const std::size_t step = session.menu - 32;
  std::size_t logo_first = session.frames.size(), logo_last = 0;
  for (std::size_t k = 0; k < session.frames.size(); ++k) {
    if (session.frames[k].view().mode != 0x13) continue;
    logo_first = std::min(logo_first, k);
    logo_last = k;
  }
  std::printf("logo_frames: %zu\n", logo_last + 1 - logo_first);
  for (const auto& d : depths) {
    for (const bool palette : {false, true}) {
      const char* way = palette ? "palette" : "direct";
      std::printf("fade_step_%s_%s: %zu\n", d.name, way,
                  SessionBytes(session.frames, d.depth, palette, Graphics::kBlocks, step, step));
      for (const auto& g : kinds) {
        std::printf("session_%s_%s_%s: %zu\n", d.name, way, g.name,
                    SessionBytes(session.frames, d.depth, palette, g.graphics));
        std::printf(
            "logo_%s_%s_%s: %zu\n", d.name, way, g.name,
            SessionBytes(session.frames, d.depth, palette, g.graphics, logo_first, logo_last));
      }
    }
  }
  return 0;
}

// Bytes a whole reading session writes to an 80x25 terminal: the program run headless on a
// magazine folder (examples/ by default) with the keys Enter (an issue), Enter (an article),
// five Page Down, Esc (back), Esc, Esc (the farewell show, to its end), and every frame it
// offers drawn as the terminal host draws it, one after the other, at every colour depth,
// with the text screens in direct colours and in the terminal's palette, and the logo in
// half blocks, kitty graphics and sixel (a cell of 10x20 pixels).
//   build/bench/session_bytes [FOLDER]   prints one "name: value" line each
//   build/bench/session_bytes --digest [FOLDER]   prints, for each session and part measured,
//     one "name: digest" line: a 64-bit FNV-1a in hex over each frame's byte count (8 bytes, least
//     significant first) and then its bytes, so that two builds' outputs compare with diff and a
//     byte moved from one frame to the next shows as well as a byte changed
// Also a fade step of the issue menu (the 32nd of its fade in) at each way, and the share of
// each session the farewell logo's frames take. In the palette the logo in half blocks at
// 24 bits goes through the palette's top entries, as the terminal host draws it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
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

// The bytes of frames drawn one after the other, and their digest.
struct Drawn {
  std::size_t bytes = 0;
  std::uint64_t digest = 0xcbf29ce484222325ULL;

  void Add(std::string_view frame) {
    bytes += frame.size();
    std::uint64_t size = frame.size();
    for (int k = 0; k < 8; ++k, size >>= 8) Mix(static_cast<unsigned char>(size & 0xff));
    for (const char c : frame) Mix(static_cast<unsigned char>(c));
  }

 private:
  void Mix(unsigned char byte) {
    digest ^= byte;
    digest *= 0x100000001b3ULL;
  }
};

// The frames drawn one after the other as the terminal host draws them.
Drawn SessionBytes(const std::vector<FrameCopy>& frames, ColourDepth depth, bool palette,
                   Graphics graphics, std::size_t first = 0,
                   std::size_t last = static_cast<std::size_t>(-1)) {
  constexpr int kColumns = 80, kRows = 25;
  const CellSize cell{10, 20};
  ScreenRenderer renderer(depth);
  PictureCache pictures;
  Image shown_picture;
  bool picture_shown = false;
  Drawn total;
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
      colours = TextColoursOf(frame);
    } else if (palette && depth == ColourDepth::kTrueColour && graphics == Graphics::kBlocks) {
      InPictureEntries(frame, screen, mixes);
    }
    const std::string bytes =
        renderer.Render(screen, picture, in_palette ? &colours : nullptr, mixes);
    if (k >= first) total.Add(bytes);
  }
  return total;
}

}  // namespace
}  // namespace rivex

int main(int argc, char** argv) {
  using namespace rivex;
  const bool digest = argc > 1 && std::strcmp(argv[1], "--digest") == 0;
  const char* folder = argc > 1 + digest ? argv[1 + digest] : "examples";
  const Session session = Run(folder);
  const auto print = [digest](const std::string& name, const Drawn& drawn) {
    if (digest) {
      std::printf("%s: %016llx\n", name.c_str(), static_cast<unsigned long long>(drawn.digest));
    } else {
      std::printf("%s: %zu\n", name.c_str(), drawn.bytes);
    }
  };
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
      const std::string part = std::string(d.name) + "_" + way;
      print("fade_step_" + part,
            SessionBytes(session.frames, d.depth, palette, Graphics::kBlocks, step, step));
      for (const auto& g : kinds) {
        print("session_" + part + "_" + g.name,
              SessionBytes(session.frames, d.depth, palette, g.graphics));
        print("logo_" + part + "_" + g.name,
              SessionBytes(session.frames, d.depth, palette, g.graphics, logo_first, logo_last));
      }
    }
  }
  return 0;
}

// An ANSI art file drawn as rivex-shot --draw draws it: the part drawn is the start of the
// file, without character 26 and without a SAUCE record at its end, and drawing it leaves
// the 80x25 text screen of mode 3 under the text mode's own palette, with the cursor on
// the screen and hidden, having waited only for the bells the art rings.
//
// Input: the file itself, as it lies on disk.
// max_len: 65536
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "hosts/shot/ansi_art.h"

using namespace rivex;
using namespace rivex::fuzz;

namespace {

constexpr std::size_t kSauceBytes = 128;
constexpr std::int64_t kBellUs = 100'000;  // each bell holds the drawing this long
constexpr std::int64_t kFrameUs = 1'000'000 / 70 + 1;

// The screen of no art at all: the cleared screen the art is drawn on.
const FrameCopy& BlankScreen() {
  static const FrameCopy blank = DrawAnsiArt("");
  return blank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string_view drawn = DrawnPartOfArt(file);
  Expect(drawn.data() == file.data() && drawn.size() <= file.size(),
         "the part drawn is not the start of the file", static_cast<long long>(drawn.size()));
  Expect(drawn.find('\x1a') == std::string_view::npos, "character 26 is drawn",
         static_cast<long long>(drawn.find('\x1a')));
  if (file.size() >= kSauceBytes && file.substr(file.size() - kSauceBytes).starts_with("SAUCE00")) {
    Expect(drawn.size() <= file.size() - kSauceBytes, "the SAUCE record is drawn",
           static_cast<long long>(drawn.size()));
  }

  const FrameCopy screen = DrawAnsiArt(drawn);
  Expect(screen.mode == 3, "the art left another mode than 3", screen.mode);
  Expect(screen.cursor_column < 80 && screen.cursor_row < 25, "the cursor is off the screen",
         screen.cursor_column, screen.cursor_row);
  Expect(!screen.cursor_visible, "the cursor shows");
  const FrameCopy& blank = BlankScreen();
  Expect(screen.dac == blank.dac, "the art changed the palette");
  Expect(screen.attribute_registers == blank.attribute_registers,
         "the art changed the attribute registers");
  // The drawing is bounded by the art: only a bell makes it wait.
  const auto bells = static_cast<std::int64_t>(std::count(drawn.begin(), drawn.end(), '\x07'));
  Expect(screen.time_us <= bells * (kBellUs + kFrameUs) + kFrameUs,
         "the drawing waited for more than its bells", screen.time_us, bells);
  return 0;
}

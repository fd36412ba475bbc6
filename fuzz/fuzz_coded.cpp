// Arbitrary texts through the screen writers at arbitrary cells: coded, centred, row and
// plain writes, with the window, the cursor and the attributes moved in between. Nothing
// outside the text screen may change but the page-0 cursor, and the cursor stays inside
// the window.
//
// Input: a mode byte, then steps: an operation byte, its coordinates, a text with its
// length byte in front.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

using namespace rivex;
using namespace rivex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  QuietHost host;
  Machine m(host);
  m.console.Init();
  DirectWriter direct(m);
  ColourWriter colour(m, direct);
  direct.Init();
  colour.Init();
  if (in.Byte() & 1) m.console.SetTextMode(7);

  const MemoryGuard guard(m.memory);
  while (!in.empty()) {
    const std::uint8_t op = in.Byte();
    switch (op % 8) {
      case 0: {
        const auto column = static_cast<std::int8_t>(in.Byte());
        const auto row = static_cast<std::int8_t>(in.Byte());
        colour.WriteCoded(String255(in.Piece()), column, row);
        break;
      }
      case 1: {
        const auto row = static_cast<std::int16_t>(in.Word());
        colour.WriteCodedCentred(row, String255(in.Piece()));
        break;
      }
      case 2:
        direct.WriteRow(String255(in.Piece()));
        break;
      case 3: {
        const auto row = static_cast<std::int16_t>(in.Word());
        direct.WriteCentred(row, String255(in.Piece()));
        break;
      }
      case 4: {
        const auto column = static_cast<std::int16_t>(in.Word());
        const auto row = static_cast<std::int16_t>(in.Word());
        direct.WriteBuffer = String255(in.Piece());
        direct.WriteAt(column, row);
        break;
      }
      case 5: {
        const int left = in.Int(1, 80), right = in.Int(left, 80);
        const int top = in.Int(1, 25), bottom = in.Int(top, 25);
        m.console.SetWindow(left, top, right, bottom);
        break;
      }
      case 6: {
        const int column = static_cast<std::int8_t>(in.Byte());
        const int row = static_cast<std::int8_t>(in.Byte());
        m.console.WindowGoto(column, row);
        break;
      }
      default:
        m.console.ConsoleAttr = in.Byte();
        direct.WriteAttr = in.Byte();
        break;
    }
    Expect(CursorInWindow(m), "cursor outside the window", op % 8);
  }
  const long long changed = guard.FirstChange({TextScreenSpan(m), kCursorWord});
  Expect(changed < 0, "memory outside the text screen changed", changed);
  return 0;
}

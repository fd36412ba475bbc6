// Arbitrary bytes through AnsiOut, in write and write-line calls cut where the input says,
// in a window, mode and cursor the input chooses. Nothing outside the text screen may
// change but the page-0 cursor, the cursor stays inside the window, interrupts are on
// again after every call, and the channel never fails.
//
// Input: mode and flags byte, window (four bytes), cursor (two), attribute, then calls:
// a length byte, a flags byte (bit 0: 256 more characters, bit 1: a write-line call),
// the characters.
#include <cstddef>
#include <cstdint>

#include "ansi/text_device.h"
#include "fuzz_input.h"
#include "fuzz_support.h"

using namespace rivex;
using namespace rivex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  QuietHost host;
  Machine m(host);
  m.console.Init();
  AnsiDevice ansi(m);
  ansi.AnsiInit();

  const std::uint8_t flags = in.Byte();
  if (flags & 1) m.console.SetTextMode(7);
  m.console.VideoDirect = (flags & 2) == 0;
  m.console.SnowSafe = (flags & 4) != 0;
  const int left = in.Int(1, 80), right = in.Int(left, 80);
  const int top = in.Int(1, 25), bottom = in.Int(top, 25);
  m.console.SetWindow(left, top, right, bottom);
  const int column = in.Int(1, right - left + 1), row = in.Int(1, bottom - top + 1);
  m.console.WindowGoto(column, row);
  m.console.ConsoleAttr = in.Byte();

  const MemoryGuard guard(m.memory);
  try {
    while (!in.empty()) {
      const std::size_t length = in.Byte();
      const std::uint8_t call = in.Byte();
      const std::string_view text = in.Bytes(length + ((call & 1) ? 256 : 0));
      if (call & 2) {
        ansi.WriteLine(ansi.AnsiOut, text);
      } else {
        ansi.Write(ansi.AnsiOut, text);
      }
      Expect(CursorInWindow(m), "cursor outside the window", m.memory.Peek(addr::kBiosCursor),
             m.memory.Peek(addr::kBiosCursor + 1));
      Expect(m.interrupts_enabled(), "interrupts left disabled");
      Expect(ansi.AnsiOut.buffer_pos == 0, "characters left in the buffer",
             ansi.AnsiOut.buffer_pos);
    }
  } catch (const ProgramExit& end) {
    Finding("a write to AnsiOut ended the program", end.code);
  }
  const long long changed = guard.FirstChange({TextScreenSpan(m), kCursorWord});
  Expect(changed < 0, "memory outside the text screen changed", changed);
  return 0;
}

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

TEST(Machine, StartsAsDosLeavesAPc) {
  HeadlessHost host;
  Machine m(host);
  EXPECT_EQ(m.memory.Peek(addr::kBiosMode), 3);
  EXPECT_EQ(m.memory.Peek16(addr::kBiosColumns), 80);
  EXPECT_EQ(m.memory.Peek16(addr::kBiosCursor), 24 << 8);  // column 0 of the last row
  EXPECT_EQ(m.memory.Peek16(addr::kColourText + 2 * (24 * 80)), 0x0720);
  m.console.Init();
  EXPECT_EQ(m.console.NormalAttr, 7);
  EXPECT_EQ(m.console.ConsoleAttr, 7);
  EXPECT_FALSE(m.console.SnowSafe);  // the VGA's font query answers, so no snow waits
}

TEST(Dac, IndexAdvancesAfterEveryThirdComponent) {
  HeadlessHost host;
  Machine m(host);
  m.vga.Out(Vga::kDacWriteIndex, 10);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 0xFF}) m.vga.Out(Vga::kDacData, v);
  m.vga.Out(Vga::kDacReadIndex, 10);
  std::vector<int> read;
  for (int i = 0; i < 7; ++i) read.push_back(m.vga.In(Vga::kDacData));
  EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6, 0x3F}));  // components are 6 bits
}

TEST(Dac, DefaultTextPaletteThroughTheAttributeRegisters) {
  HeadlessHost host;
  Machine m(host);
  const auto& dac = m.vga.dac();
  const auto& regs = m.vga.attribute_registers();
  const auto colour = [&](int c) {
    const int e = regs[c];
    return std::array<int, 3>{dac[3 * e], dac[3 * e + 1], dac[3 * e + 2]};
  };
  EXPECT_EQ(colour(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(colour(6), (std::array<int, 3>{42, 21, 0}));  // brown
  EXPECT_EQ(colour(7), (std::array<int, 3>{42, 42, 42}));
  EXPECT_EQ(colour(13), (std::array<int, 3>{63, 21, 63}));
  EXPECT_EQ(colour(15), (std::array<int, 3>{63, 63, 63}));
}

TEST(StatusPort, RetraceStartsEachOfSeventyFramesASecond) {
  for (std::int64_t frame : {0, 1, 69, 70, 1000}) {
    const std::int64_t start = Machine::FrameStartUs(frame);
    EXPECT_EQ(Machine::FrameAt(start), frame);
    EXPECT_TRUE(Vga::StatusAt(start) & Vga::kStatusRetrace);
    EXPECT_TRUE(Vga::StatusAt(start) & Vga::kStatusDisplayOff);
    EXPECT_FALSE(Vga::StatusAt(Machine::FrameStartUs(frame + 1) - 1) & 0x09);
  }
  EXPECT_EQ(Machine::FrameStartUs(70), 1000000);
}

// Through one frame: the retrace for its first 400 us, the display off for its first
// 1400 us, then drawing until the next frame; each change is found from any moment before it.
TEST(StatusPort, ARetraceOf400UsInABlankOf1400UsStartsEachFrame) {
  constexpr std::uint8_t kBoth = Vga::kStatusRetrace | Vga::kStatusDisplayOff;
  const std::int64_t start = Machine::FrameStartUs(5), next = Machine::FrameStartUs(6);
  struct Case {
    std::int64_t into_us;
    std::uint8_t status;
    std::int64_t next_change_us;  // from the frame's start
  };
  for (const Case c :
       {Case{0, kBoth, 400}, Case{399, kBoth, 400}, Case{400, Vga::kStatusDisplayOff, 1400},
        Case{1399, Vga::kStatusDisplayOff, 1400}, Case{1400, 0, next - start},
        Case{next - start - 1, 0, next - start}}) {
    EXPECT_EQ(Vga::StatusAt(start + c.into_us), c.status) << c.into_us;
    EXPECT_EQ(Vga::NextStatusChange(start + c.into_us), start + c.next_change_us) << c.into_us;
  }
}

TEST(StatusPort, PollingSleepsUntilTheSignalChanges) {
  HeadlessHost host;
  Machine m(host);
  int reads = 0;
  // Wait for the start of the next retrace as a program would, in a busy loop.
  while (m.vga.In(Vga::kInputStatus) & Vga::kStatusRetrace) ++reads;
  while (!(m.vga.In(Vga::kInputStatus) & Vga::kStatusRetrace)) ++reads;
  EXPECT_EQ(host.NowUs(), Machine::FrameStartUs(1));
  EXPECT_LT(reads, 10);  // reads that kept repeating themselves slept instead
}

TEST(StatusPort, ALoopThatEndsOnTheLastAnswerGetsItAtOnce) {
  HeadlessHost host;
  Machine m(host);
  host.Wait(Machine::FrameStartUs(0) + 5000, false, m.keyboard);  // the display is drawing
  // The snow-safe store's wait: while the display is off, then while off or in retrace.
  while (m.vga.In(Vga::kInputStatus) & Vga::kStatusDisplayOff) {
  }
  while (m.vga.In(Vga::kInputStatus) & (Vga::kStatusDisplayOff | Vga::kStatusRetrace)) {
  }
  EXPECT_EQ(host.NowUs(), 5000);
}

TEST(Bios, ModeSetsKeepTheDataAreaInStep) {
  HeadlessHost host;
  Machine m(host);
  m.memory.Poke(addr::kColourText, 'x');
  m.bios.SetMode(0x13);
  EXPECT_EQ(m.bios.GetMode().al, 0x13);
  m.memory.Poke(addr::kPictureMemory + 5, 9);
  m.bios.SetMode(3);
  EXPECT_EQ(m.bios.GetMode().al, 3);
  EXPECT_EQ(m.bios.GetMode().ah, 80);
  EXPECT_EQ(m.memory.Peek(addr::kColourText), ' ');
  EXPECT_EQ(m.memory.Peek16(addr::kBiosCursor), 0);
  EXPECT_EQ(m.bios.GetCursorPosition(0).ch & 0x20, 0);  // the mode set shows the cursor
  m.memory.Poke(addr::kBiosMode, 7);
  EXPECT_EQ(m.bios.TextBase(), addr::kMonoText);
}

TEST(Bios, CursorAndWriteCharacter) {
  HeadlessHost host;
  Machine m(host);
  m.bios.SetCursorPosition(0, 3, 78);
  EXPECT_EQ(m.memory.Peek(addr::kBiosCursor), 78);
  EXPECT_EQ(m.memory.Peek(addr::kBiosCursor + 1), 3);
  m.bios.WriteCharAttr('A', 0x1E, 0, 3);  // runs on into the next row; the cursor stays
  EXPECT_EQ(m.memory.Peek16(addr::kColourText + 2 * (3 * 80 + 78)), 0x1E41);
  EXPECT_EQ(m.memory.Peek16(addr::kColourText + 2 * (4 * 80 + 0)), 0x1E41);
  EXPECT_EQ(m.bios.GetCursorPosition(0).dl, 78);
}

TEST(Bios, ScrollUpMovesOnlyTheWindow) {
  HeadlessHost host;
  Machine m(host);
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      m.memory.Poke16(addr::kColourText + 2 * (row * 80 + col),
                      static_cast<std::uint16_t>(0x0700 | ('a' + row)));
    }
  }
  m.bios.ScrollUp(1, 0x4F, 2, 10, 4, 19);
  const auto ch = [&](int row, int col) {
    return m.memory.Peek(addr::kColourText + 2 * (row * 80 + col));
  };
  EXPECT_EQ(ch(2, 10), 'd');
  EXPECT_EQ(ch(3, 19), 'e');
  EXPECT_EQ(ch(4, 15), ' ');
  EXPECT_EQ(m.memory.Peek(addr::kColourText + 2 * (4 * 80 + 15) + 1), 0x4F);
  EXPECT_EQ(ch(2, 9), 'c');   // left of the window
  EXPECT_EQ(ch(2, 20), 'c');  // right of it
  EXPECT_EQ(ch(5, 10), 'f');  // below it
}

// The EGA information and font queries as each adapter's BIOS answers them: an EGA or
// VGA fills the registers in, an older BIOS knows neither request and hands them back.
TEST(Bios, AdapterQueriesAnswerAsEachAdapterWould) {
  const struct {
    const char* name;
    MachineConfig config;
    std::uint8_t mode;
    std::uint16_t ega_bx;  // for BX = 0010h in
    std::uint16_t font_cx;
    std::uint8_t font_dl;  // for CX = 1234h, DL = 56h in
    bool snow_safe;        // after the console has set the mode
  } cases[] = {
      {"vga", {}, 3, 0x0003, 16, 24, false},
      {"ega mono", {.mono_display = true, .font_height = 14}, 7, 0x0103, 14, 24, false},
      {"cga", {.ega_bios = false}, 3, 0x0010, 0x1234, 0x56, true},
      {"mda", {.ega_bios = false, .equipment_video = 3}, 7, 0x0010, 0x1234, 0x56, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost host;
    Machine m(host, c.config);
    m.console.SetTextMode(c.mode);
    EXPECT_EQ(m.bios.GetEgaInfo(0x0010).bx, c.ega_bx);
    const VideoBios::FontInfo font = m.bios.GetFontInfo(0, 0x1234, 0x56);
    EXPECT_EQ(font.cx, c.font_cx);
    EXPECT_EQ(font.dl, c.font_dl);
    EXPECT_EQ(m.console.SnowSafe, c.snow_safe);
  }
}

}  // namespace
}  // namespace rivex

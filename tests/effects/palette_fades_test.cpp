#include "effects/palette_fades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

// Counts the accesses to the DAC's ports, as a logic analyser on the bus would.
struct FadeTest : ::testing::Test {
  void SetEntry(int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m.vga.dac()[3 * i] = r;
    m.vga.dac()[3 * i + 1] = g;
    m.vga.dac()[3 * i + 2] = b;
  }
  std::array<int, 3> Entry(int i) {
    return {m.vga.dac()[3 * i], m.vga.dac()[3 * i + 1], m.vga.dac()[3 * i + 2]};
  }
  HeadlessHost host;
  Machine m{host};
  PaletteFades fades{m};
};

TEST_F(FadeTest, FadeOutBlackensAllButEntryZero) {
  SetEntry(0, 10, 20, 30);
  SetEntry(1, 63, 63, 63);
  SetEntry(255, 1, 0, 63);
  fades.FadeOut();
  EXPECT_EQ(Entry(0), (std::array<int, 3>{10, 20, 30}));
  for (int i = 1; i < 256; ++i) EXPECT_EQ(Entry(i), (std::array<int, 3>{0, 0, 0})) << i;
}

TEST_F(FadeTest, FadeInRisesOneUnitAStepToTheSavedPalette) {
  for (int i = 0; i < 256; ++i) SetEntry(i, i % 64, 63, 40);
  fades.SavePalette();
  fades.BlackPalette();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(i), (std::array<int, 3>{0, 0, 0}));
  const std::int64_t start = host.NowUs();
  fades.FadeIn();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Entry(i), (std::array<int, 3>{i % 64, 63, 40}));
  // 64 steps, each at the start of a display frame: 64/70 s.
  const std::int64_t frames = Machine::FrameAt(host.NowUs()) - Machine::FrameAt(start);
  EXPECT_EQ(frames, 64);
}

TEST_F(FadeTest, HalfwayEachComponentIsTheSmallerOfSavedAndThirtyTwo) {
  for (int i = 0; i < 256; ++i) SetEntry(i, i % 64, 63, 20);
  fades.SavePalette();
  fades.BlackPalette();
  host.keep_frames = true;
  fades.FadeIn();
  // The frame presented at the start of step 33 shows the palette after step 32.
  std::vector<std::array<int, 3>> seen;
  for (const FrameCopy& f : host.frames) {
    if (f.dac[3 * 63] == 32) {
      for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(f.dac[3 * i], std::min(i % 64, 32)) << i;
        EXPECT_EQ(f.dac[3 * i + 1], 32);
        EXPECT_EQ(f.dac[3 * i + 2], 20);
      }
      return;
    }
  }
  FAIL() << "no frame showed the halfway palette";
}

TEST_F(FadeTest, EveryStepOfAFadeIsPresented) {
  SetEntry(7, 63, 0, 0);
  host.keep_frames = true;
  fades.FadeOut();
  m.Present();
  std::vector<int> reds;
  for (const FrameCopy& f : host.frames) reds.push_back(f.dac[3 * 7]);
  reds.erase(std::unique(reds.begin(), reds.end()), reds.end());
  ASSERT_EQ(reds.size(), 64u);
  EXPECT_EQ(reds.front(), 63);
  EXPECT_EQ(reds.back(), 0);
}

TEST_F(FadeTest, EachEntryIsAddressedThroughItsOwnIndexWrite) {
  std::vector<int> write_indices, read_indices;
  m.vga.on_out = [&](std::uint16_t port, std::uint8_t value) {
    if (port == Vga::kDacWriteIndex) write_indices.push_back(value);
    if (port == Vga::kDacReadIndex) read_indices.push_back(value);
  };
  fades.FadeOut();
  ASSERT_EQ(write_indices.size(), 64u * 255);  // entry 0 is never touched
  ASSERT_EQ(read_indices.size(), 64u * 255);
  for (std::size_t k = 0; k < write_indices.size(); ++k) {
    ASSERT_EQ(write_indices[k], static_cast<int>(k % 255) + 1);
    ASSERT_EQ(read_indices[k], static_cast<int>(k % 255) + 1);
  }
  write_indices.clear();
  fades.FadeIn();
  ASSERT_EQ(write_indices.size(), 64u * 256);
  EXPECT_EQ(write_indices[0], 0);
  EXPECT_EQ(write_indices[256], 0);
}

TEST_F(FadeTest, FadeInLeavesAComponentAboveItsSavedValue) {
  SetEntry(5, 10, 10, 10);
  fades.SavePalette();
  SetEntry(5, 50, 0, 10);
  fades.FadeIn();
  EXPECT_EQ(Entry(5), (std::array<int, 3>{50, 10, 10}));
}

// Saving reads the DAC at once, at any moment of the frame: during a retrace or not.
TEST_F(FadeTest, SavePaletteWaitsForNoRetrace) {
  SetEntry(9, 1, 2, 3);
  for (const std::int64_t at : {Machine::FrameStartUs(3), Machine::FrameStartUs(3) + 5000}) {
    host.Wait(at, false, m.keyboard);
    fades.SavePalette();
    EXPECT_EQ(host.NowUs(), at);
    EXPECT_EQ(fades.SavedPalette[27], 1);
    EXPECT_EQ(fades.SavedPalette[29], 3);
  }
}

TEST_F(FadeTest, SaveBlackAndFadeInRestoreThePaletteExactly) {
  const Palette before = m.vga.dac();
  fades.SavePalette();
  fades.BlackPalette();
  fades.FadeIn();
  EXPECT_EQ(m.vga.dac(), before);
}

TEST(RetraceWaits, ReturnAtTheEdgesOfTheRetrace) {
  HeadlessHost host;
  Machine m(host);
  PaletteFades fades(m);
  RetraceWait wait(m);
  // At time 0 a retrace is in progress: the end-wait returns as that retrace ends ...
  wait.WaitRetraceEnd();
  const std::int64_t end_of_first = host.NowUs();
  EXPECT_EQ(Machine::FrameAt(end_of_first), 0);
  EXPECT_FALSE(Vga::StatusAt(end_of_first) & Vga::kStatusRetrace);
  EXPECT_TRUE(Vga::StatusAt(end_of_first - 1) & Vga::kStatusRetrace);
  // ... while a fade step started during a retrace waits for the next one to begin.
  HeadlessHost host2;
  Machine m2(host2);
  PaletteFades fades2(m2);
  fades2.BlackPalette();
  EXPECT_EQ(host2.NowUs(), Machine::FrameStartUs(1));
}

}  // namespace
}  // namespace rivex

// What the window shows without a window: the picture of a frame at a moment, and when
// blinking alone changes it next, which is when the host wakes to draw it.
#include "hosts/common/monitor.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "encode/frames.h"
#include "hosts/encode/raster.h"

namespace rivex {
namespace {

using testing::TestFrame;

// The first microsecond of display frame `n` (70 a second).
std::int64_t FrameStart(std::int64_t n) {
  return (n * 1000000 + 69) / 70;
}

TEST(MonitorTest, ScreenSizesAndTheFactorThatFits) {
  EXPECT_EQ(ScreenSize(1), (ImageSize{720, 540}));
  EXPECT_EQ(ScreenSize(3), (ImageSize{2160, 1620}));
  struct Case {
    int width, height, factor;
  };
  for (const Case c :
       {Case{720, 540, 1}, Case{1439, 1080, 1}, Case{1440, 1079, 1}, Case{1440, 1080, 2},
        Case{1920, 1032, 1}, Case{3840, 2160, 4}, Case{100, 80, 1}}) {
    EXPECT_EQ(FittingFactor(c.width, c.height), c.factor) << c.width << "x" << c.height;
  }
}

// Every moment of two text blink periods: the change found is the first moment whose
// phase differs, and nothing changes before it.
TEST(MonitorTest, TheNextBlinkChangeIsTheFirstMomentOfTheNextPhase) {
  for (const bool text_only : {false, true}) {
    const auto phase = [text_only](std::int64_t t) {
      const BlinkPhase p = BlinkPhaseAt(t);
      return text_only ? p.text_on : p.cursor_on;
    };
    for (std::int64_t t = 0; t < FrameStart(64); t += 997) {
      const std::int64_t next = NextBlinkChangeUs(t, text_only);
      ASSERT_GT(next, t);
      EXPECT_NE(phase(next), phase(t)) << "at " << t << (text_only ? " (text)" : " (cursor)");
      EXPECT_EQ(phase(next - 1), phase(t)) << "at " << t << (text_only ? " (text)" : " (cursor)");
    }
  }
  // The cursor changes every 8 frames, blinking characters every 16.
  EXPECT_EQ(NextBlinkChangeUs(0, false), FrameStart(8));
  EXPECT_EQ(NextBlinkChangeUs(FrameStart(8), false), FrameStart(16));
  EXPECT_EQ(NextBlinkChangeUs(FrameStart(8) - 1, false), FrameStart(8));
  EXPECT_EQ(NextBlinkChangeUs(0, true), FrameStart(16));
  EXPECT_EQ(NextBlinkChangeUs(FrameStart(16), true), FrameStart(32));
  // Late in a long session the arithmetic still holds: a day of frames.
  const std::int64_t day = FrameStart(70 * 86400);
  EXPECT_EQ(NextBlinkChangeUs(day, false), FrameStart(70 * 86400 + 8));
}

TEST(MonitorTest, NothingBlinkingMeansNothingToWakeFor) {
  TestFrame plain;
  plain.Write(0, 0, "steady text", 0x1E);
  Monitor monitor;
  monitor.Hold(plain.view());
  EXPECT_EQ(monitor.NextChangeUs(12345), Host::kForever);

  TestFrame blinking = plain;
  blinking.Put(5, 5, 'B', 0x8F);
  monitor.Hold(blinking.view());
  EXPECT_EQ(monitor.NextChangeUs(FrameStart(3)), FrameStart(16));

  TestFrame cursor = plain;
  cursor.ShowCursor(3, 4, 14, 15);
  monitor.Hold(cursor.view());
  EXPECT_EQ(monitor.NextChangeUs(FrameStart(3)), FrameStart(8));

  // A cursor whose shape draws no line does not blink.
  TestFrame hidden = plain;
  hidden.ShowCursor(3, 4, 0x20 | 6, 7);
  monitor.Hold(hidden.view());
  EXPECT_EQ(monitor.NextChangeUs(0), Host::kForever);
  hidden.ShowCursor(3, 4, 9, 2);
  monitor.Hold(hidden.view());
  EXPECT_EQ(monitor.NextChangeUs(0), Host::kForever);

  // Blinking attributes in a picture mode's memory show nothing.
  TestFrame picture = blinking;
  picture.copy.mode = 0x13;
  monitor.Hold(picture.view());
  EXPECT_EQ(monitor.NextChangeUs(0), Host::kForever);
}

TEST(MonitorTest, ThePictureIsTheRasterOnTheFourToThreeScreen) {
  TestFrame frame;
  frame.Write(2, 1, "Rivex", 0x4E);
  frame.Put(10, 3, 'X', 0x8A);
  frame.ShowCursor(0, 24, 13, 14);
  Monitor monitor;
  monitor.Hold(frame.view());
  for (const std::int64_t t : {FrameStart(0), FrameStart(8), FrameStart(16), FrameStart(24)}) {
    const BlinkPhase phase = BlinkPhaseAt(t);
    const Image& drawn = monitor.Draw(t, 2);
    EXPECT_EQ(drawn, Scaled(RasterOfFrame(frame.view(), phase.text_on, phase.cursor_on), 2, true))
        << "at frame " << t * 70 / 1000000;
  }
}

TEST(MonitorTest, APictureShowsInTheMiddleOfTheTextScreensArea) {
  TestFrame frame;
  frame.copy.mode = 0x13;
  frame.copy.pixels.fill(1);  // the default palette's blue
  Monitor monitor;
  monitor.Hold(frame.view());
  const Image& drawn = monitor.Draw(0, 1);
  ASSERT_EQ(drawn.width, 720);
  ASSERT_EQ(drawn.height, 540);
  const Rgb blue = RasterOfFrame(frame.view(), true).At(0, 0);
  ASSERT_NE(blue, (Rgb{0, 0, 0}));
  // 640x480 with 40 columns and 30 rows of black on each side.
  EXPECT_EQ(drawn.At(39, 270), (Rgb{0, 0, 0}));
  EXPECT_EQ(drawn.At(40, 270), blue);
  EXPECT_EQ(drawn.At(679, 270), blue);
  EXPECT_EQ(drawn.At(680, 270), (Rgb{0, 0, 0}));
  EXPECT_EQ(drawn.At(360, 29), (Rgb{0, 0, 0}));
  EXPECT_EQ(drawn.At(360, 30), blue);
  EXPECT_EQ(drawn.At(360, 509), blue);
  EXPECT_EQ(drawn.At(360, 510), (Rgb{0, 0, 0}));
}

// The host draws only when this says so: after a new screen and at a blink change, and
// not for a frame offered again at a later moment with nothing changed.
TEST(MonitorTest, AChangeIsAnotherScreenOrAnotherPhaseOfWhatBlinks) {
  TestFrame frame;
  frame.Write(0, 0, "menu", 0x07);
  Monitor monitor;
  EXPECT_FALSE(monitor.holding());
  monitor.Hold(frame.view());
  EXPECT_TRUE(monitor.Changed(0));
  monitor.Draw(0, 1);
  EXPECT_FALSE(monitor.Changed(0));

  frame.copy.time_us = FrameStart(40);  // the same screen, a retrace later
  monitor.Hold(frame.view());
  EXPECT_FALSE(monitor.Changed(FrameStart(40)));  // nothing blinks: no phase matters

  frame.SetDac(7, 10, 20, 30);  // one step of a fade
  monitor.Hold(frame.view());
  EXPECT_TRUE(monitor.Changed(FrameStart(40)));
  monitor.Draw(FrameStart(40), 1);

  frame.ShowCursor(4, 0, 14, 15);
  monitor.Hold(frame.view());
  monitor.Draw(FrameStart(40), 1);
  EXPECT_FALSE(monitor.Changed(FrameStart(47)));
  EXPECT_TRUE(monitor.Changed(FrameStart(48)));  // the cursor goes off
}

}  // namespace
}  // namespace rivex

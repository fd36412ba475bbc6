// The speaker's wave: a tone's pitch is the number of its cycles a second.
#include "hosts/vga/speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace rivex {
namespace {

// Rising edges in a second of samples, each buffer going on where the last stopped.
int CyclesInASecond(int hz, int rate, int buffer) {
  std::vector<std::int16_t> samples(rate);
  double phase = 0;
  for (int from = 0; from < rate; from += buffer) {
    const int n = std::min(buffer, rate - from);
    SquareWave({samples.data() + from, static_cast<std::size_t>(n)}, hz, rate, phase);
  }
  int rises = 0;
  for (int i = 1; i < rate; ++i) rises += samples[i - 1] < 0 && samples[i] > 0;
  return rises;
}

TEST(SpeakerTest, ATonesPitchIsItsCyclesASecond) {
  struct Case {
    int hz, rate, buffer;
  };
  for (const Case c : {Case{800, 44100, 512}, Case{440, 48000, 333}, Case{1000, 22050, 4096}}) {
    // The first cycle starts high: its rise is before the second.
    EXPECT_NEAR(CyclesInASecond(c.hz, c.rate, c.buffer), c.hz - 1, 1)
        << c.hz << " Hz at " << c.rate << " samples a second";
  }
}

TEST(SpeakerTest, NoToneIsSilence) {
  std::vector<std::int16_t> samples(100, 7);
  double phase = 0.25;
  SquareWave(samples, 0, 44100, phase);
  for (const std::int16_t s : samples) EXPECT_EQ(s, 0);
}

}  // namespace
}  // namespace rivex

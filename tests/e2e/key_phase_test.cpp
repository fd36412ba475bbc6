// A key that ends a blocking read may come at the start of a retrace (as the terminal host
// has it): the screen the key asks for is then presented within a millisecond, and nothing
// else about the program's time changes: fades keep their 64 frames of 1/70 s, and the
// farewell show its two seconds.
#include "hosts/common/key_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;

TEST(KeyPhase, TheShiftPutsTheKeyJustInsideARetraceAndNeverGoesBack) {
  for (std::int64_t now = 0; now < 3 * 14286; now += 37) {
    const std::int64_t shift = KeyPhaseShiftUs(now);
    ASSERT_GE(shift, 0);
    ASSERT_LT(shift, 14286 + kKeyIntoRetraceUs);
    const std::int64_t at = now + shift;
    EXPECT_EQ(at - Machine::FrameStartUs(Machine::FrameAt(at)), kKeyIntoRetraceUs) << now;
    // Inside the retrace the status port shows, 20 us before its end.
    EXPECT_TRUE(Vga::StatusAt(at) & Vga::kStatusRetrace) << now;
    EXPECT_EQ(Vga::NextStatusChange(at) - at, 20) << now;
  }
}

// The moments a run of the sample magazine presents its frames and reads its keys.
struct Timeline {
  std::vector<FrameCopy> frames;
  std::vector<std::int64_t> key_times;  // when each blocking read got its key
  std::vector<std::size_t> frames_before_key;
};

class TimedHost : public KeyScreenHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    const bool blocking = until_us == kForever && wake_on_key;
    KeyScreenHost::Wait(until_us, wake_on_key, keys);
    if (blocking) {
      timeline.key_times.push_back(NowUs());
      timeline.frames_before_key.push_back(timeline.frames.size());
    }
  }
  Timeline timeline;
};

Timeline RunSample(bool key_phase) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(RIVEX_SOURCE_DIR) / "examples");
  TimedHost host;
  host.key_phase = key_phase;
  host.on_present = [&host](const Frame& f) { host.timeline.frames.emplace_back(f); };
  // Into issue 1's first article, eight lines down, two pages down, one up, then out.
  host.Press(kEnter, 2);
  host.Press(kDown, 8);
  host.Press(kPageDown, 2);
  host.Press(kUp);
  host.Press(kEsc, 3);
  Machine machine(host);
  Program program(machine);
  EXPECT_EQ(program.Run(), 0);
  std::filesystem::current_path(previous);
  return std::move(host.timeline);
}

// The time from each pager key to the first presented frame that shows its screen.
std::vector<std::int64_t> PagerLatencies(const Timeline& t) {
  std::vector<std::int64_t> latencies;
  // Keys 2 to 12 are the pager's moves (0 and 1 open the issue and the article).
  for (std::size_t k = 2; k < 13; ++k) {
    const FrameCopy& before = t.frames[t.frames_before_key[k] - 1];
    for (std::size_t i = t.frames_before_key[k]; i < t.frames.size(); ++i) {
      if (t.frames[i].text != before.text) {
        latencies.push_back(t.frames[i].time_us - t.key_times[k]);
        break;
      }
    }
  }
  return latencies;
}

TEST(KeyPhase, APagerMoveIsPresentedWithinAMillisecond) {
  const std::vector<std::int64_t> aligned = PagerLatencies(RunSample(true));
  const std::vector<std::int64_t> anywhere = PagerLatencies(RunSample(false));
  ASSERT_EQ(aligned.size(), 11u);
  ASSERT_EQ(anywhere.size(), 11u);
  for (const std::int64_t us : aligned) EXPECT_LE(us, 1000);
  // Without the choice of phase the retrace wait takes up to a frame.
  EXPECT_GT(*std::max_element(anywhere.begin(), anywhere.end()), 1000);
}

// What each key brings: the frames that show something new (a fade step, a drawn screen),
// and the time from the first of them to the last.
struct Changes {
  std::size_t count = 0;
  std::int64_t span_us = 0;
};

bool SameLook(const FrameCopy& a, const FrameCopy& b) {
  return a.mode == b.mode && a.text == b.text && a.dac == b.dac && a.pixels == b.pixels;
}

std::vector<Changes> ChangesAfterEachKey(const Timeline& t) {
  std::vector<Changes> all;
  for (std::size_t k = 0; k < t.key_times.size(); ++k) {
    const std::size_t end =
        k + 1 < t.frames_before_key.size() ? t.frames_before_key[k + 1] : t.frames.size();
    Changes c;
    std::int64_t first = -1, last = -1;
    for (std::size_t i = t.frames_before_key[k]; i < end; ++i) {
      if (i > 0 && SameLook(t.frames[i], t.frames[i - 1])) continue;
      ++c.count;
      if (first < 0) first = t.frames[i].time_us;
      last = t.frames[i].time_us;
    }
    c.span_us = last - first;
    all.push_back(c);
  }
  return all;
}

// The program's own waits keep their lengths: after every key the same screens and fade
// steps come, taking the same time, whichever the phase the key came at.
TEST(KeyPhase, FadesAndTheFarewellKeepTheirTime) {
  const std::vector<Changes> aligned = ChangesAfterEachKey(RunSample(true));
  const std::vector<Changes> anywhere = ChangesAfterEachKey(RunSample(false));
  ASSERT_EQ(aligned.size(), anywhere.size());
  for (std::size_t k = 0; k < aligned.size(); ++k) {
    EXPECT_EQ(aligned[k].count, anywhere[k].count) << "after key " << k;
    // Frame starts fall on whole microseconds, one frame 14,285 or 14,286 of them.
    EXPECT_NEAR(aligned[k].span_us, anywhere[k].span_us, 2) << "after key " << k;
  }
  // Opening the issue is a fade out and a fade in: 64 steps each and the screen between.
  EXPECT_GE(aligned[0].count, 128u);
  // The last Esc: fade out, the logo faded in, its two seconds, faded out, the farewell.
  EXPECT_GE(aligned.back().span_us, 2000000);
}

}  // namespace
}  // namespace rivex

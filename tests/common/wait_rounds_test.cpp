// When a real host's wait is over: at a key only when it wakes on keys, at its time only once
// a round has slept, so that a zero-length wait still collects what is waiting.
#include "hosts/common/wait_rounds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rivex {
namespace {

struct Keys : KeySink {
  void PushKey(std::uint8_t) override { ++pushed; }
  void PressBreak() override { ++breaks; }
  int pushed = 0, breaks = 0;
};

using End = WaitRounds::End;

TEST(WaitRounds, EndsAtAKeyOnlyWhenItWakesOnKeysAndAtItsTimeOnlyAfterASleep) {
  struct Case {
    const char* what;
    std::int64_t until_us;
    bool wake_on_key, key, slept;
    std::int64_t now_us;
    End end;
  };
  const Case cases[] = {
      {"a zero-length wait before its first round", 100, false, false, false, 100, End::kNotYet},
      {"a zero-length wait after its round", 100, false, false, true, 100, End::kTime},
      {"a timed wait before its time", 500, false, false, true, 499, End::kNotYet},
      {"a key in a wait that does not wake on keys", 500, false, true, true, 200, End::kNotYet},
      {"a key in a wait that wakes on keys, before any sleep", 500, true, true, false, 200,
       End::kKey},
      {"a key read that has none yet", Host::kForever, true, false, true, 1'000'000'000,
       End::kNotYet},
      {"a key and the time at once", 500, true, true, true, 600, End::kKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keys keys;
    WaitRounds wait(c.until_us, c.wake_on_key, keys);
    if (c.key) wait.keys().PushKey('a');
    if (c.slept) wait.Slept();
    EXPECT_EQ(wait.EndAt(c.now_us), c.end);
  }
}

TEST(WaitRounds, PassesKeysOnAndWakesAtTheSoonerOfItsTimeAndWhatIsDue) {
  Keys keys;
  WaitRounds wait(1000, true, keys);
  wait.keys().PushKey('x');
  wait.keys().PressBreak();
  EXPECT_EQ(keys.pushed, 1);
  EXPECT_EQ(keys.breaks, 1);
  EXPECT_EQ(wait.WakeUs(400), 400);
  EXPECT_EQ(wait.WakeUs(Host::kForever), 1000);
}

}  // namespace
}  // namespace rivex

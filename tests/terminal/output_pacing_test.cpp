// When the terminal host lets the next frame go: the decisions alone, fed with times, frame
// sizes and counts of answers, no terminal and no clock.
#include "hosts/terminal/output_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivex {
namespace {

// One event in a run of the pacing: a frame sent, or a look at `us` with `answers` seen;
// `ready` is what the look must find.
struct Step {
  enum Kind { kSend, kLook } kind;
  std::int64_t us;
  std::int64_t answers;
  bool ready = false;
  std::size_t bytes = 100;
};
Step Send(std::int64_t us, std::int64_t answers, std::size_t bytes = 100) {
  return {Step::kSend, us, answers, false, bytes};
}
Step Look(std::int64_t us, std::int64_t answers, bool ready) {
  return {Step::kLook, us, answers, ready};
}

struct PacingRun {
  const char* what;
  bool answered_at_start;  // the start-up questions were answered: asked at 0, answered at 10 ms
  std::vector<Step> steps;
};

TEST(OutputPacing, TheNextFrameWaitsForTheAnswerToTheLastOrItsTimeLimit) {
  constexpr std::int64_t kMs = 1000;
  const PacingRun runs[] = {
      {"never answered: never held",
       false,
       {Send(0, 0), Look(1 * kMs, 0, true), Send(2 * kMs, 0), Look(3 * kMs, 0, true)}},
      {"held until the answer, then free",
       true,
       {Send(20 * kMs, 1), Look(21 * kMs, 1, false), Look(500 * kMs, 1, false),
        Look(501 * kMs, 2, true), Send(502 * kMs, 2), Look(503 * kMs, 2, false),
        Look(510 * kMs, 3, true)}},
      {"an answer that does not come is given up on after a second",
       true,
       {Send(20 * kMs, 1), Look(1019 * kMs, 1, false), Look(1020 * kMs, 1, true)}},
      {"a late answer given up on does not pass for the next frame's",
       true,
       {Send(20 * kMs, 1), Look(1020 * kMs, 1, true), Send(1021 * kMs, 1),
        Look(1100 * kMs, 2, false), Look(1200 * kMs, 3, true)}},
      {"a lost answer: the count starts again once another comes",
       true,
       {Send(20 * kMs, 1), Look(1020 * kMs, 1, true), Send(1021 * kMs, 1),
        Look(1100 * kMs, 2, false), Look(2021 * kMs, 2, true), Send(2022 * kMs, 2),
        Look(2030 * kMs, 3, true)}},
  };
  for (const PacingRun& run : runs) {
    OutputPacing pacing;
    if (run.answered_at_start) pacing.Answering(0, 10 * kMs);
    EXPECT_EQ(pacing.on(), run.answered_at_start) << run.what;
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const Step& step = run.steps[i];
      if (step.kind == Step::kSend) {
        ASSERT_TRUE(pacing.Ready()) << run.what << ", step " << i << ": sent while held";
        pacing.Sent(step.us, step.answers, step.bytes);
      } else {
        pacing.Observe(step.us, step.answers);
        EXPECT_EQ(pacing.Ready(), step.ready) << run.what << ", step " << i;
      }
    }
  }
}

// The time limit grows with what the link was seen to take: a slow link's answer to a large
// frame is waited for, not given up on while the frame is still on its way.
TEST(OutputPacing, TheTimeLimitFollowsTheLinksRoundTripAndRate) {
  constexpr std::int64_t kMs = 1000;
  OutputPacing pacing;
  pacing.Answering(0, 600 * kMs);  // a round trip of 600 ms
  // Before the link's speed is known it is taken to be as slow as it may be.
  pacing.Sent(1000 * kMs, 1, 2000);
  const std::int64_t slowest_us = 2000 * OutputPacing::kSlowestNsPerByte / 1000;
  EXPECT_EQ(pacing.DeadlineUs(), 1000 * kMs + 2 * (600 * kMs + slowest_us));
  pacing.Observe(2000 * kMs, 1);
  EXPECT_FALSE(pacing.Ready());  // a second on, still on its way
  // Answered after 1.6 s: half a millisecond a byte beyond the round trip.
  pacing.Observe(2600 * kMs, 2);
  ASSERT_TRUE(pacing.Ready());
  EXPECT_EQ(pacing.ns_per_byte(), 500000);
  pacing.Sent(3000 * kMs, 2, 2000);
  EXPECT_EQ(pacing.DeadlineUs(), 3000 * kMs + 2 * (600 + 1000) * kMs);
  // However slow the link, a frame waits no longer than the longest limit.
  OutputPacing slow;
  slow.Answering(0, 10 * kMs);
  slow.Sent(0, 1, 100000);
  EXPECT_EQ(slow.DeadlineUs(), OutputPacing::kLongestLimitUs);
  // On a local link, once a frame has shown it, the limit is a second.
  OutputPacing local;
  local.Answering(0, 300);
  local.Sent(1000, 1, 3000);
  local.Observe(2000, 2);
  ASSERT_TRUE(local.Ready());
  local.Sent(3000, 2, 3000);
  EXPECT_EQ(local.DeadlineUs(), 3000 + OutputPacing::kShortestLimitUs);
}

}  // namespace
}  // namespace rivex

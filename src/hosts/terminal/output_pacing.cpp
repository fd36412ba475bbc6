#include "hosts/terminal/output_pacing.h"

#include <algorithm>

namespace rivex {

void OutputPacing::Answering(std::int64_t asked_us, std::int64_t answered_us) {
  if (on_) return;
  on_ = true;
  round_trip_us_ = std::max<std::int64_t>(0, answered_us - asked_us);
}

void OutputPacing::Sent(std::int64_t now_us, std::int64_t answers, std::size_t bytes) {
  if (!on_) return;
  // A question given up on is still counted: its late answer must not pass for this one's.
  target_ = std::max(target_, answers) + 1;
  answers_at_ask_ = answers;
  asked_us_ = now_us;
  asked_bytes_ = bytes;
  awaiting_ = true;
  // Twice what the link should take for the frame and the answer, a second at least.
  const std::int64_t expected =
      round_trip_us_ + static_cast<std::int64_t>(bytes) * ns_per_byte_ / 1000;
  limit_us_ = std::clamp<std::int64_t>(2 * expected, kShortestLimitUs, kLongestLimitUs);
}

void OutputPacing::Observe(std::int64_t now_us, std::int64_t answers) {
  if (!awaiting_) return;
  if (answers >= target_) {
    awaiting_ = false;
    const std::int64_t waited = std::max<std::int64_t>(0, now_us - asked_us_);
    if (asked_bytes_ >= kMeasuredFrameBytes) {
      // What the wait took beyond a round trip went on the frame's bytes.
      ns_per_byte_ = std::max<std::int64_t>(0, waited - round_trip_us_) * 1000 /
                     static_cast<std::int64_t>(asked_bytes_);
    } else {
      round_trip_us_ = std::min(round_trip_us_, waited);
    }
    return;
  }
  if (now_us < DeadlineUs()) return;
  awaiting_ = false;
  // Some answer came while this one was awaited, but not all: one was lost on the way, and
  // the count starts again from here. When none came, the link is slow: the answers owed
  // are still counted.
  if (answers > answers_at_ask_) target_ = answers;
}

}  // namespace rivex

// The display's phase when a key ends a blocking key read. While the program waits for a key
// it cannot see the 70 Hz frame clock, so a host may choose where in the frame the key comes:
// late in a vertical retrace, so that the program's wait for the end of the retrace before it
// redraws is over within microseconds instead of a frame later. The clock only ever moves on,
// by less than one frame, and only at that moment (for the terminal host, the program's first
// look at the clock after the key); every other wait keeps its length.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace rivex {

// How much of the retrace is left when the key comes: time for the program's own work before
// its wait (from its first look at the clock after the key to its first look at the status
// port takes a few microseconds), and the wait then ends within that time.
inline constexpr std::int64_t kKeyBeforeRetraceEndUs = 20;
inline constexpr std::int64_t kKeyIntoRetraceUs = kRetraceUs - kKeyBeforeRetraceEndUs;
static_assert(kKeyIntoRetraceUs == 380);

// How far to move the clock on from `now_us` for a key read there.
constexpr std::int64_t KeyPhaseShiftUs(std::int64_t now_us) {
  const std::int64_t frame = FrameAt(now_us);
  std::int64_t target = FrameStartUs(frame) + kKeyIntoRetraceUs;
  if (target < now_us) target = FrameStartUs(frame + 1) + kKeyIntoRetraceUs;
  return target - now_us;
}

}  // namespace rivex

// The display's phase when a key ends a blocking key read. While the program waits for a key
// it cannot see the 70 Hz frame clock, so a host may choose where in the frame the key comes:
// just after a vertical retrace has begun, so that the retrace wait the program makes before
// it redraws ends within the retrace instead of a frame later. The clock only ever moves on,
// by less than one frame, and only at that moment; every other wait keeps its length.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace rivex {

// How far into a retrace (400 us long) the key comes: 40 us are left for the program's own
// work before its wait (a key's handling up to its first look at the status port takes a
// few microseconds), and the wait then ends within that time.
inline constexpr std::int64_t kKeyIntoRetraceUs = 360;

// How far to move the clock on from `now_us` for a key read there.
constexpr std::int64_t KeyPhaseShiftUs(std::int64_t now_us) {
  const std::int64_t frame = Machine::FrameAt(now_us);
  std::int64_t target = Machine::FrameStartUs(frame) + kKeyIntoRetraceUs;
  if (target < now_us) target = Machine::FrameStartUs(frame + 1) + kKeyIntoRetraceUs;
  return target - now_us;
}

}  // namespace rivex

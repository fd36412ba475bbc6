// The shape of a real host's wait. The machine's Host::Wait(until, wake_on_key, keys) is
// rounds: the host looks at its clock, shows what is due, and unless the wait is over sleeps
// until the earlier of the wait's time and the next thing it has to show, collecting keys.
// The wait is over at a key when it wakes on keys, and at its time once the host has slept
// (or looked) at least once, so that even a zero-length wait collects what is waiting.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hosts/common/key_sinks.h"
#include "platform/host.h"

namespace rivex {

class WaitRounds {
 public:
  WaitRounds(std::int64_t until_us, bool wake_on_key, KeySink& keys)
      : until_us_(until_us), wake_on_key_(wake_on_key), keys_(keys) {}

  // Where the keys that come meanwhile go: on to the machine's keyboard, noted.
  KeySink& keys() { return keys_; }

  enum class End { kNotYet, kKey, kTime };
  // Whether the wait is over at `now_us`, and by what.
  End EndAt(std::int64_t now_us) const {
    if (wake_on_key_ && keys_.got_key) return End::kKey;
    if (slept_ && now_us >= until_us_) return End::kTime;
    return End::kNotYet;
  }

  // When the next round's sleep ends: at the wait's time, or at `due_us` if sooner.
  std::int64_t WakeUs(std::int64_t due_us) const { return std::min(until_us_, due_us); }
  // A round's sleep (or look) is done.
  void Slept() { slept_ = true; }

 private:
  std::int64_t until_us_;
  bool wake_on_key_;
  NotingSink keys_;
  bool slept_ = false;
};

}  // namespace rivex

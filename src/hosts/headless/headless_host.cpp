/*
 * Plays a key script against a virtual clock and records what the program shows. Timed keys are
 * delivered as Wait reaches their moments; the other queue is used only by a wait without an end,
 * once no timed key is due.
 */
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <string>

#include "hosts/common/key_phase.h"

namespace rivex {

void HeadlessHost::Press(std::string_view key) {
  on_read_.emplace_back(key);
}

void HeadlessHost::Press(std::string_view key, int times) {
  for (int i = 0; i < times; ++i) Press(key);
}

void HeadlessHost::TypeAt(std::int64_t time_us, std::string_view codes) {
  Timed t{time_us, std::string(codes)};
  // Inserting after equal times keeps keys for the same moment in the order they were added.
  auto at = std::upper_bound(timed_.begin(), timed_.end(), time_us,
                             [](std::int64_t v, const Timed& e) { return v < e.time_us; });
  timed_.insert(at, std::move(t));
}

void HeadlessHost::BreakAt(std::int64_t time_us) {
  // Empty codes are the mark that Wait turns into a Ctrl-Break.
  TypeAt(time_us, "");
}

void HeadlessHost::Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) {
  const auto deliver = [&keys](const std::string& codes) {
    if (codes.empty()) {
      keys.PressBreak();
    } else {
      for (const char c : codes) keys.PushKey(static_cast<std::uint8_t>(c));
    }
  };
  while (!timed_.empty() && timed_.front().time_us <= until_us) {
    // A key whose time has already passed arrives now, since the clock must not run backwards.
    now_us_ = std::max(now_us_, timed_.front().time_us);
    deliver(timed_.front().codes);
    timed_.pop_front();
    // Only one entry is delivered per waking wait; later ones stay queued for the next call, even
    // if due.
    if (wake_on_key) return;
  }
  if (until_us != kForever) {
    now_us_ = std::max(now_us_, until_us);
    return;
  }
  // A blocking key read: the next scripted key comes now.
  if (on_read_.empty()) throw ScriptEnded();
  if (key_phase) now_us_ += KeyPhaseShiftUs(now_us_);
  deliver(on_read_.front());
  on_read_.pop_front();
}

void HeadlessHost::Present(const Frame& frame) {
  ++presents;
  if (on_present) on_present(frame);
  if (keep_frames) frames.emplace_back(frame);
  last.emplace(frame);
}

void HeadlessHost::Finish(const Frame& frame, int status) {
  final_screen.emplace(frame);
  final_status = status;
}

}  // namespace rivex

// A whole run of the program for a screenshot: the machine over a headless host in a
// folder, the key script typed each time the program waits for a key, and the screen
// taken when the run has got where the options say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/look/frame_copy.h"
#include "hosts/shot/shot_options.h"
#include "platform/host.h"

namespace rivex {

struct ShotRun {
  std::vector<ScriptKey> keys;
  // Esc after the keys until the program ends.
  bool type_esc_to_end = false;
  // The screen this long after the last key (or the start), unless the program waits
  // for a key or ends before.
  std::optional<std::int64_t> after_us;
  // Every frame the host is offered, and at the last the screen taken.
  std::function<void(const Frame&)> on_frame;
};

struct ShotResult {
  bool ok = false;
  FrameCopy screen;   // when ok: the screen the run got to
  std::string error;  // when not: why, in a sentence
};

// Runs the program in the current folder. Fails when the folder holds no issue (seen at
// the first key the program waits for), or when the program ends before the last key.
ShotResult RunShot(const ShotRun& run);

}  // namespace rivex

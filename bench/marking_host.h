// What the session benchmarks share: a headless host that notes where each blocking key
// read came, so that the frame shown just before it is known as a settled screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace rivex {

class MarkingHost : public HeadlessHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever) settled.push_back(frames.size() - 1);
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  std::vector<std::size_t> settled;
};

}  // namespace rivex

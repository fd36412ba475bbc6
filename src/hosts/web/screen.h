// What the canvas shows: the frame last offered, drawn in the blink phase of the moment and
// shaped for the 4:3 screen (720x540; the picture of mode 13h at 640x480 in its middle), and
// when blinking alone will change it next. The page scales it by a whole factor.
#pragma once

#include <cstdint>

#include "hosts/render/frame_copy.h"
#include "hosts/render/image.h"
#include "platform/host.h"

namespace rivex {

class Screen {
 public:
  // Takes the frame offered; nothing is drawn yet.
  void Hold(const Frame& frame);
  bool holding() const { return holding_; }

  // Whether the picture at `time_us` differs from the one Draw gave last.
  bool Changed(std::int64_t time_us) const;
  // The picture at `time_us`, remembered as the one shown.
  const Image& Draw(std::int64_t time_us);

  // When blinking next changes the picture after `time_us`; Host::kForever when nothing on
  // the screen blinks.
  std::int64_t NextChangeUs(std::int64_t time_us) const;

 private:
  // The phases that matter to the frame held: each is kept at true when nothing shows it.
  struct Phase {
    bool text_on = true, cursor_on = true;
    friend bool operator==(const Phase&, const Phase&) = default;
  };
  Phase PhaseAt(std::int64_t time_us) const;

  FrameCopy frame_;
  bool holding_ = false;
  bool has_blinking_cells_ = false;
  bool shows_cursor_ = false;
  bool drawn_ = false;
  std::uint64_t held_serial_ = 0, drawn_serial_ = 0;
  Phase drawn_phase_;
  Image picture_;
};

}  // namespace rivex

// What a VGA monitor shows, for the hosts that draw pixels (a window, a canvas): the frame
// last offered, drawn in the blink phase of the moment and scaled for the 4:3 screen, and
// when blinking alone will change it next. Kept apart from any display library so that it
// can be checked without one.
#pragma once

#include <cstdint>

#include "hosts/encode/scale.h"
#include "hosts/look/frame_copy.h"
#include "hosts/look/image.h"
#include "platform/host.h"

namespace rivex {

// The size of the text screen on a 4:3 monitor at a factor: 720x540 times it. The picture
// of mode 13h shows at 640x480 times the same factor, centred in it.
ImageSize ScreenSize(int factor);

// The largest factor at which the screen fits into `width` x `height`; 1 when none does.
int FittingFactor(int width, int height);

// The first moment after `time_us` at which the blink phase of the cursor changes (every 8
// display frames), or that of blinking characters (every 16) when `text_only`.
std::int64_t NextBlinkChangeUs(std::int64_t time_us, bool text_only);

class Monitor {
 public:
  // Takes the frame offered; nothing is drawn yet.
  void Hold(const Frame& frame);
  bool holding() const { return holding_; }

  // Whether the picture at `time_us` differs from the one Draw gave last.
  bool Changed(std::int64_t time_us) const;
  // The picture at `time_us` at `factor`, remembered as the one shown.
  const Image& Draw(std::int64_t time_us, int factor);
  // The picture Draw gave last.
  const Image& shown() const { return picture_; }

  // When blinking next changes the picture after `time_us`; Host::kForever when nothing on
  // the screen blinks (a picture, or text without blinking cells or a cursor).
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
  // What the picture was drawn from.
  bool drawn_ = false;
  std::uint64_t held_serial_ = 0, drawn_serial_ = 0;
  Phase drawn_phase_;
  int drawn_factor_ = 0;
  Image picture_;
};

}  // namespace rivex

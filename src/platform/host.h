// The seam between the emulated PC and the real world. A host sees only what a monitor
// and a keyboard would: frames of video state going out, key presses coming in, and time.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "platform/display.h"

namespace rivex {

// One picture of the display, as the monitor would show it at this moment, in the sizes
// and on the clock of display.h.
struct Frame {
  std::uint8_t mode = 3;                 // BIOS video mode: 3 (colour text), 7 (mono), kPictureMode
  std::span<const std::uint8_t> text;    // kTextScreenBytes: cells of character, attribute
  std::span<const std::uint8_t> pixels;  // kPictureBytes of mode 13h picture memory
  std::span<const std::uint8_t> dac;     // kDacBytes: 256 entries of 6-bit red, green, blue
  std::span<const std::uint8_t> attribute_registers;  // kAttributeRegisterCount: colour -> entry
  std::uint8_t cursor_column = 0;                     // 0-based
  std::uint8_t cursor_row = 0;                        // 0-based
  bool cursor_visible = false;
  std::uint8_t cursor_start = 6;  // scan lines of the cursor shape
  std::uint8_t cursor_end = 7;
  std::int64_t time_us = 0;  // when the frame was taken
};

// Where a host delivers what the keyboard produced.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void PushKey(std::uint8_t code) = 0;  // an ASCII code, or 0 followed by a scan code
  virtual void PressBreak() = 0;                // Ctrl-Break
};

class Host {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

  virtual ~Host() = default;
  // Microseconds since the machine was switched on.
  virtual std::int64_t NowUs() = 0;
  // Blocks until `until_us`, or until a key arrives when `wake_on_key`. Keys that arrive
  // meanwhile go to `keys` either way. A zero-length wait only collects what is waiting.
  virtual void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) = 0;
  virtual void Present(const Frame& frame) = 0;
  // The PC speaker: a tone of `hz`, or silence for 0.
  virtual void Tone(int hz) = 0;
  // The program has ended with `status`; `frame` is the screen it leaves behind.
  virtual void Finish(const Frame& frame, int status) = 0;
};

}  // namespace rivex

// A host without a screen or a keyboard: a virtual clock that moves only when the program
// waits, a script of keys, and every presented frame kept for inspection. Whole runs of
// the program take milliseconds although a fade lasts 64 display frames.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "hosts/look/frame_copy.h"
#include "platform/host.h"

namespace rivex {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script has ended") {}
};

class HeadlessHost : public Host {
 public:
  // Named keys, as the keyboard delivers them.
  static constexpr std::string_view kUp = std::string_view("\0H", 2);
  static constexpr std::string_view kDown = std::string_view("\0P", 2);
  static constexpr std::string_view kPageUp = std::string_view("\0I", 2);
  static constexpr std::string_view kPageDown = std::string_view("\0Q", 2);
  static constexpr std::string_view kEnter = "\r";
  static constexpr std::string_view kEsc = "\x1b";

  // One key (its one or two codes) for each blocking read that finds the buffer empty.
  void Press(std::string_view key);
  void Press(std::string_view key, int times);
  // Codes that arrive at a moment of virtual time, whatever the program is doing.
  void TypeAt(std::int64_t time_us, std::string_view codes);
  void BreakAt(std::int64_t time_us);

  std::int64_t NowUs() override { return now_us_; }
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override;
  void Present(const Frame& frame) override;
  void Tone(int hz) override { tones.push_back(hz); }
  void Finish(const Frame& frame, int status) override;

  // A key that ends a blocking read comes just after a retrace has begun, as the terminal
  // host has it (key_phase.h); off, it comes at whatever moment the clock shows.
  bool key_phase = false;
  // Keeping every frame costs memory; a test that needs them turns this on.
  bool keep_frames = false;
  std::vector<FrameCopy> frames;
  std::function<void(const Frame&)> on_present;
  std::optional<FrameCopy> last;  // the last presented frame
  std::optional<FrameCopy> final_screen;
  int final_status = -1;
  std::vector<int> tones;
  std::int64_t presents = 0;

 private:
  struct Timed {
    std::int64_t time_us;
    std::string codes;  // empty: a Ctrl-Break
  };
  std::int64_t now_us_ = 0;
  std::deque<std::string> on_read_;
  std::deque<Timed> timed_;  // sorted by time
};

}  // namespace rivex

// The emulated PC: one Machine object holds every piece of hardware and DOS state.
// Program modules call only this; the machine meets the real world only through a Host.
//
//   display     the screens, the palette's size and the 70 Hz frame clock the VGA drives
//   memory      1 MiB of real-mode memory and the addresses in it the program touches
//   vga         the DAC, attribute controller and status ports
//   video_bios  interrupts 10h and 11h, and how the adapter answers them (MachineConfig)
//   keyboard    the key buffer the hosts fill
//   console     window, attributes, clears and text output
//   dos         file search, text files, the heap, the program's end
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/dos_folder.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/vga.h"
#include "platform/video_bios.h"

namespace rivex {

class Machine {
 public:
  // Starts as DOS leaves a PC: text mode 3, default palette, a blank screen in
  // attribute 07, the cursor at the start of the last row. DOS reads `folder`, or the
  // current directory when none is given.
  explicit Machine(Host& host, MachineConfig config = {},
                   std::unique_ptr<DosFolder> folder = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return host_; }
  const MachineConfig& config() const { return config_; }
  DosFolder& folder() { return *folder_; }

  // Time, as the 70 Hz display and the timer see it.
  std::int64_t NowUs();
  // Waits until `until_us` (keys typed meanwhile reach the buffer); offers frames on the way.
  void SleepUntil(std::int64_t until_us);
  void Pause(int ms);
  void SpeakerOn(int hz) { host_.Tone(hz); }
  void SpeakerOff() { host_.Tone(0); }

  // The display as a monitor sees it now.
  Frame CurrentFrame();
  // Offers the current frame to the host.
  void Present();
  // Called whenever time moves: presents once at the start of every display frame.
  void OnTime(std::int64_t now_us);

  // Interrupt flag, as the snow-safe stores clear and set it.
  void DisableInterrupts() {
    interrupts_enabled_ = false;
    vga.NoteActivity();
  }
  void EnableInterrupts() {
    interrupts_enabled_ = true;
    vga.NoteActivity();
  }
  bool interrupts_enabled() const { return interrupts_enabled_; }

  Memory memory;
  Vga vga{*this};
  VideoBios bios{*this};
  Keyboard keyboard{*this};
  Console console{*this};
  Dos dos{*this};

  // The display's frame clock (display.h), by which the machine presents.
  static constexpr std::int64_t FrameStartUs(std::int64_t frame) {
    return rivex::FrameStartUs(frame);
  }
  static constexpr std::int64_t FrameAt(std::int64_t time_us) { return rivex::FrameAt(time_us); }

 private:
  Host& host_;
  MachineConfig config_;
  std::unique_ptr<DosFolder> folder_;
  std::int64_t last_frame_ = -1;
  bool interrupts_enabled_ = true;
};

}  // namespace rivex

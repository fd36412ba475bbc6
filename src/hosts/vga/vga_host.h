// The VGA window host: the machine shown in an SDL window as a VGA monitor showed it, pixel
// for pixel in the VGA font, on a 4:3 screen scaled by a whole factor, blinking at the
// display's rate; the window's keys become the PC's.
//
//   key_map   SDL key presses and typed text -> PC key codes; Alt+Enter for full screen
//   monitor   the frame last offered -> the picture of the moment, and its next blink
//   speaker   the PC speaker as a square wave on the sound card
//   vga_host  the Host: time, waiting in SDL's event wait, presenting, the last screen
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hosts/common/monitor.h"
#include "hosts/vga/speaker.h"
#include "platform/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace rivex {

// No window could be opened: no display, or SDL has no video device for it.
struct NoWindow : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown out of the program when the user closes the window; main ends the process at once.
struct WindowClosed {};

class VgaHost : public Host {
 public:
  // A window at `factor` times 720x540; 0 for the largest that fits the desktop.
  explicit VgaHost(int factor);
  ~VgaHost() override;
  VgaHost(const VgaHost&) = delete;
  VgaHost& operator=(const VgaHost&) = delete;

  std::int64_t NowUs() override;
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override;
  void Present(const Frame& frame) override;
  void Tone(int hz) override;
  // Shows the last screen until a key is pressed or the window is closed.
  void Finish(const Frame& frame, int status) override;

 private:
  // Draws the monitor's picture when it has changed, or when the window needs it again.
  void Show(std::int64_t now_us);
  // Waits for events until `until_us` at most and handles them.
  void WaitForEvents(std::int64_t now_us, std::int64_t until_us, KeySink& keys);
  void Handle(const SDL_Event& event, KeySink& keys);
  void ToggleFullScreen();

  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  ImageSize window_size_;  // out of full screen
  int shown_factor_ = 0;
  bool repaint_ = true;  // the window has lost what was drawn, or has another size
  bool full_screen_ = false;
  bool closed_ = false;
  bool ending_ = false;     // the program has ended: a key only dismisses the last screen
  bool dismissed_ = false;  // a key was pressed on the last screen
  Monitor monitor_;
  Speaker speaker_;
};

}  // namespace rivex

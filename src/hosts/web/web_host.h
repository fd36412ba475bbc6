// The web host: the machine in a page, its screen on a canvas and its keyboard the page's.
// The program keeps its blocking waits: each one sleeps through Asyncify, handing the
// browser back its thread until the time is up or a key comes, so the page stays alive and
// every display frame of a fade is shown at its moment.
//
//   memory_folder  dropped or chosen files as the DOS folder
//   web_host       the Host: the page's clock, keys and canvas
//   page/          the page: the reader element (canvas, text, keys, touch, files, links),
//                  the keyboard map and the ZIP reader
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/common/monitor.h"
#include "platform/host.h"

namespace rivex {

class WebHost : public Host {
 public:
  WebHost();

  std::int64_t NowUs() override;
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override;
  void Present(const Frame& frame) override;
  void Tone(int hz) override;
  // Tells the page that the program has ended and keeps showing the last screen; it never
  // returns, as the page starts a new run in a fresh module.
  [[noreturn]] void Finish(const Frame& frame, int status) override;

 private:
  // Hands the page the monitor's picture, and the text screen, when they have changed.
  void Show(std::int64_t now_us);
  // The text screen last presented, or null while a picture of mode 13h is shown.
  const std::uint8_t* cells() const { return text_mode_ ? text_.data() : nullptr; }

  double start_ms_;
  // While the page walks the reader to a place by its keys, time runs on a virtual clock:
  // a wait moves it on at once, and nothing is shown until the walk is over.
  std::int64_t skipped_us_ = 0;
  Monitor screen_;                         // the canvas: factor 1, which the page scales
  std::vector<std::uint8_t> rgba_;         // the picture as the canvas takes it
  std::array<std::uint8_t, 4000> text_{};  // the text screen, for the page's text layer
  bool text_mode_ = true;
};

}  // namespace rivex

// The web host: the machine in a page, its screen on a canvas and its keyboard the page's.
// The program keeps its blocking waits: each one sleeps through Asyncify, handing the
// browser back its thread until the time is up or a key comes, so the page stays alive and
// every display frame of a fade is shown at its moment.
//
//   memory_folder  dropped or chosen files as the DOS folder
//   web_host       the Host: the page's clock, keys and canvas
//   page/          the page: canvas, keys, touch, files, and the loop that paints
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/render/monitor.h"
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
  // Hands the page the monitor's picture when it has changed.
  void Show(std::int64_t now_us);

  double start_ms_;
  Monitor screen_;                  // the canvas: factor 1, which the page scales
  std::vector<std::uint8_t> rgba_;  // the picture as the canvas takes it
};

}  // namespace rivex

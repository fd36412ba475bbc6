// The terminal host: the machine shown in any modern terminal, in truecolor, with code
// page 437 turned into Unicode, and the terminal's keys turned into the PC's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace rivex {

class TerminalHost : public Host {
 public:
  TerminalHost();
  ~TerminalHost() override;

  std::int64_t NowUs() override;
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override;
  void Present(const Frame& frame) override;
  void Tone(int hz) override;
  void Finish(const Frame& frame, int status) override;

 private:
  void ReadInput(KeySink& keys, int timeout_ms);
  void Draw(const Frame& frame);
  void Restore();

  std::chrono::steady_clock::time_point start_;
  std::string pending_input_;
  bool raw_ = false;
};

}  // namespace rivex

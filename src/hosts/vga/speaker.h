// The PC speaker through the sound card: a square wave at the tone's pitch. The audio
// device is opened at the first tone; without one the speaker stays silent.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <span>

namespace rivex {

// Fills `samples` (at `rate` a second) with a square wave of `hz`, or silence for 0, going
// on from `phase` (0 to 1, a fraction of a cycle), which it moves on.
void SquareWave(std::span<std::int16_t> samples, int hz, int rate, double& phase);

class Speaker {
 public:
  Speaker() = default;
  ~Speaker() { Close(); }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // A tone of `hz`, or silence for 0.
  void Sound(int hz);
  // Gives the sound card back; before SDL itself goes.
  void Close();

 private:
  bool Open();
  static void Fill(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;
  bool audio_started_ = false;
  int rate_ = 0;
  std::atomic<int> hz_{0};
  double phase_ = 0;  // only the audio thread touches it once the device runs
};

}  // namespace rivex

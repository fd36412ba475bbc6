// The PC speaker through the sound card: a square wave at the tone's pitch. The audio
// device is opened at the first tone; without one the speaker stays silent.
#pragma once

#include <SDL_audio.h>

#include <atomic>

namespace rivex {

class Speaker {
 public:
  Speaker() = default;
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // A tone of `hz`, or silence for 0.
  void Sound(int hz);

 private:
  bool Open();
  static void Fill(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;
  bool audio_started_ = false;
  int rate_ = 0;
  std::atomic<int> hz_{0};
  double phase_ = 0;  // of the wave, in cycles; only the audio thread touches it
};

}  // namespace rivex

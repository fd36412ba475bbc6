/*
 * Sound opens the device at the first positive pitch, stores the pitch and unpauses playback; SDL
 * then calls Fill on its audio thread, which has SquareWave write the samples. The pitch crosses
 * threads as an atomic, and the phase carries over between buffers so that the wave does not jump
 * at their edges. After a failed opening or a Close, later tones do nothing.
 */
#include "hosts/vga/speaker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace rivex {

namespace {

// Well below full scale: a square wave is loud.
constexpr std::int16_t kLevel = 4000;

}  // namespace

void SquareWave(std::span<std::int16_t> samples, int hz, int rate, double& phase) {
  if (hz <= 0 || rate <= 0) {
    std::fill(samples.begin(), samples.end(), std::int16_t{0});
    return;
  }
  const double step = static_cast<double>(hz) / rate;
  for (std::int16_t& sample : samples) {
    sample = phase < 0.5 ? kLevel : static_cast<std::int16_t>(-kLevel);
    // At 441 Hz and 44100 samples a second the step is 0.01: a cycle takes about 100 samples, half
    // of them high.
    phase = std::fmod(phase + step, 1.0);
  }
}

void Speaker::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_started_ = false;
  unavailable_ = true;
}

bool Speaker::Open() {
  if (device_ != 0) return true;
  if (unavailable_) return false;
  unavailable_ = true;  // until the device is open
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  audio_started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = &Speaker::Fill;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // With no changes allowed, SDL converts for the hardware, so Fill can count on 16-bit mono.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) return false;
  rate_ = got.freq;
  unavailable_ = false;
  return true;
}

void Speaker::Sound(int hz) {
  if (hz <= 0) {
    hz_ = 0;
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    return;
  }
  if (!Open()) return;
  hz_ = hz;
  SDL_PauseAudioDevice(device_, 0);
}

void Speaker::Fill(void* self, Uint8* stream, int length) {
  Speaker& speaker = *static_cast<Speaker*>(self);
  SquareWave({reinterpret_cast<std::int16_t*>(stream), length / sizeof(std::int16_t)},
             speaker.hz_.load(), speaker.rate_, speaker.phase_);
}

}  // namespace rivex

#include "hosts/vga/speaker.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>

namespace rivex {

namespace {

// Well below full scale: a square wave is loud.
constexpr std::int16_t kLevel = 4000;

}  // namespace

Speaker::~Speaker() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  const int count = length / static_cast<int>(sizeof(std::int16_t));
  const double step = static_cast<double>(speaker.hz_.load()) / speaker.rate_;
  for (int i = 0; i < count; ++i) {
    samples[i] = step == 0 ? 0 : (speaker.phase_ < 0.5 ? kLevel : -kLevel);
    speaker.phase_ = std::fmod(speaker.phase_ + step, 1.0);
  }
}

}  // namespace rivex

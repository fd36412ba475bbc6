// The cost of one frame of the logo's fade in pixels: encoded in sixel for a terminal of
// 80x25 cells of each size it may claim (beyond 40x80 the picture stays at its most, so the
// cost must too), in kitty graphics, and a frame drawn again, which the cache gives back.
// Each benchmark counts the bytes a frame takes.
//   build/bench/picture_frames
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "assets/assets.h"
#include "hosts/encode/raster.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/terminal_screen.h"

namespace rivex {
namespace {

// The logo halfway through its fade in: both its blues still rising.
Image FadeFrame(int step = 30) {
  FrameCopy frame;
  frame.mode = 0x13;
  std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
  for (std::size_t i = 0; i < frame.dac.size(); ++i) {
    frame.dac[i] = static_cast<std::uint8_t>(std::min<int>(LogoPalette[i], step));
  }
  return RasterOfFrame(frame.view(), true);
}

void Encode(benchmark::State& state, Graphics graphics) {
  const Image picture = FadeFrame();
  const CellSize cell{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const PixelPicture at = graphics == Graphics::kSixel ? PlaceSixelPicture(80, 25, cell)
                                                       : PlacePixelPicture(80, 25, cell);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = PictureBytes(picture, graphics, at);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pixels"] = static_cast<double>(at.width) * at.height;
}

void BM_SixelFadeFrame(benchmark::State& state) {
  Encode(state, Graphics::kSixel);
}
BENCHMARK(BM_SixelFadeFrame)
    ->Args({8, 16})
    ->Args({10, 20})
    ->Args({40, 80})
    ->Args({64, 128})
    ->Args({200, 200})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMillisecond);

void BM_KittyFadeFrame(benchmark::State& state) {
  Encode(state, Graphics::kKitty);
}
BENCHMARK(BM_KittyFadeFrame)->Args({8, 16})->Args({40, 80})->Unit(benchmark::kMillisecond);

// A frame the cache holds: a look-up among its few pictures, each compared whole.
void BM_SixelFadeFrameDrawnAgain(benchmark::State& state) {
  PictureCache cache;
  const PixelPicture at = PlaceSixelPicture(80, 25, {40, 80});
  for (int step = 0; step < static_cast<int>(PictureCache::kEntries); ++step) {
    cache.Bytes(FadeFrame(step), Graphics::kSixel, at);
  }
  const Image oldest = FadeFrame(0);
  for (auto _ : state) benchmark::DoNotOptimize(cache.Bytes(oldest, Graphics::kSixel, at).data());
  state.counters["encoded"] = static_cast<double>(cache.encoded());
}
BENCHMARK(BM_SixelFadeFrameDrawnAgain)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rivex

BENCHMARK_MAIN();

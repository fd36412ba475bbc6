#include "hosts/vga/vga_host.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "hosts/common/wait_rounds.h"
#include "hosts/vga/key_map.h"

namespace rivex {

namespace {

static_assert(sizeof(Rgb) == 3, "an image's pixels are uploaded as packed RGB");

// Room left on the desktop for the window's title bar.
constexpr int kTitleBarHeight = 48;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// What stopped the window, in SDL's words, and the likely cause.
std::string WhyNoWindow(const char* what) {
  std::string why = std::string("cannot open a window: ") + what + " (SDL: " + SDL_GetError() + ")";
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    why += "; neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  return why;
}

// SDL falls back on drivers that draw nowhere (off screen, or none at all) when it finds no
// display; unless the user names a driver, only those that show a window are tried. Wayland
// is tried only when a compositor is named, so that a missing one is not reported twice.
void ChooseVideoDrivers() {
  if (IsSet("SDL_VIDEODRIVER")) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !IsSet("WAYLAND_DISPLAY")) continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  // An empty list would mean SDL's own choice: a name no driver has leaves none.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "none" : drivers.c_str());
}

}  // namespace

VgaHost::VgaHost(int factor) : start_(std::chrono::steady_clock::now()) {
  // Signals end the process as they do any program's, instead of becoming a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A reader left on a page is no game in play: the desktop may blank the screen.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  ChooseVideoDrivers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw NoWindow(WhyNoWindow("no video device"));
  if (factor <= 0) {
    SDL_Rect desktop{};
    factor = SDL_GetDisplayUsableBounds(0, &desktop) == 0
                 ? FittingFactor(desktop.w, desktop.h - kTitleBarHeight)
                 : 1;
  }
  window_size_ = ScreenSize(factor);
  // Shown only once it has its renderer: a renderer that needs another kind of window has
  // SDL make the window again, and a window shown before that would appear and go at once.
  window_ = SDL_CreateWindow("Rivex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             window_size_.width, window_size_.height, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    const std::string why = WhyNoWindow("the window was refused");
    SDL_Quit();
    throw NoWindow(why);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    const std::string why = WhyNoWindow("no renderer for it");
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw NoWindow(why);
  }
  SDL_ShowWindow(window_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  SDL_StartTextInput();
  // The mouse is no part of the PC: its events would only wake the waits.
  for (const Uint32 type :
       {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL}) {
    SDL_EventState(type, SDL_IGNORE);
  }
}

VgaHost::~VgaHost() {
  speaker_.Close();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::int64_t VgaHost::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void VgaHost::Present(const Frame& frame) {
  monitor_.Hold(frame);
  Show(frame.time_us);
}

void VgaHost::Show(std::int64_t now_us) {
  if (!monitor_.holding()) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const int factor = FittingFactor(width, height);
  if (!repaint_ && factor == shown_factor_ && !monitor_.Changed(now_us)) return;
  const Image& picture = monitor_.Draw(now_us, factor);
  if (texture_ == nullptr || texture_width_ != picture.width || texture_height_ != picture.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 picture.width, picture.height);
    texture_width_ = picture.width;
    texture_height_ = picture.height;
    if (texture_ == nullptr) return;
  }
  SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 3);
  SDL_RenderClear(renderer_);
  // Unscaled and in the middle: every pixel of the picture is a pixel of the window.
  const SDL_Rect place{(width - picture.width) / 2, (height - picture.height) / 2, picture.width,
                       picture.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  SDL_RenderPresent(renderer_);
  repaint_ = false;
  shown_factor_ = factor;
}

void VgaHost::Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) {
  WaitRounds wait(until_us, wake_on_key, keys);
  for (;;) {
    const std::int64_t now = NowUs();
    Show(now);
    if (closed_) throw WindowClosed{};
    if (wait.EndAt(now) != WaitRounds::End::kNotYet) return;
    WaitForEvents(now, wait.WakeUs(monitor_.NextChangeUs(now)), wait.keys());
    wait.Slept();
  }
}

// Blocks in SDL's event wait, which sleeps on the display's connection: no time is spent
// until an event comes or the time is up (rounded up to SDL's milliseconds, never early).
void VgaHost::WaitForEvents(std::int64_t now_us, std::int64_t until_us, KeySink& keys) {
  SDL_Event event;
  int got;
  if (until_us == kForever) {
    got = SDL_WaitEvent(&event);
  } else {
    const std::int64_t ms = std::max<std::int64_t>(0, (until_us - now_us + 999) / 1000);
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(ms, INT_MAX)));
  }
  if (got == 0) return;
  Handle(event, keys);
  while (SDL_PollEvent(&event)) Handle(event, keys);
}

void VgaHost::Handle(const SDL_Event& event, KeySink& keys) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          repaint_ = true;
          return;
        default:
          return;
      }
    case SDL_KEYDOWN: {
      const KeyAction action = KeyDownAction(event.key.keysym.sym, event.key.keysym.mod);
      if (action.kind == KeyAction::Kind::kFullScreen) {
        if (event.key.repeat == 0) ToggleFullScreen();
        return;
      }
      if (ending_) {
        if (event.key.repeat == 0 && !IsModifierKey(event.key.keysym.sym)) dismissed_ = true;
        return;
      }
      if (action.kind == KeyAction::Kind::kBreak) keys.PressBreak();
      for (const char code : action.codes) keys.PushKey(static_cast<std::uint8_t>(code));
      return;
    }
    case SDL_TEXTINPUT:
      if (ending_) return;
      for (const char code : TextKeys(event.text.text))
        keys.PushKey(static_cast<std::uint8_t>(code));
      return;
    default:
      return;
  }
}

void VgaHost::ToggleFullScreen() {
  const bool to_full = !full_screen_;
  if (SDL_SetWindowFullscreen(window_, to_full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  full_screen_ = to_full;
  // Back in a window at the size it had, also where no window manager took it to full screen.
  if (!to_full) SDL_SetWindowSize(window_, window_size_.width, window_size_.height);
  SDL_ShowCursor(to_full ? SDL_DISABLE : SDL_ENABLE);
  repaint_ = true;
}

void VgaHost::Tone(int hz) {
  speaker_.Sound(hz);
}

void VgaHost::Finish(const Frame& frame, int /*status*/) {
  speaker_.Sound(0);
  monitor_.Hold(frame);
  // Keys typed before the end were the program's, not an answer to the last screen.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  ending_ = true;
  DroppingSink no_keys;
  while (!closed_ && !dismissed_) {
    const std::int64_t now = NowUs();
    Show(now);
    WaitForEvents(now, monitor_.NextChangeUs(now), no_keys);
  }
}

}  // namespace rivex

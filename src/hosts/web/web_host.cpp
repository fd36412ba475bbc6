#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace rivex {

namespace {

// The page side of the host lives in Module.rivex (page/page.js sets it up): a queue of key
// codes, the canvas, and the notes the page keeps of what the program does.

// The next key code the page has queued: 0-255, -2 for Ctrl-Break, -1 when none is waiting.
EM_JS(int, TakePageKey, (), { return Module.rivex.takeKey(); });

// Sleeps for `ms` (Infinity: until a key) or until the page has a key.
EM_ASYNC_JS(void, SleepInPage, (double ms), { await Module.rivex.sleep(ms); });

EM_JS(void, NoteKeyWait, (), { Module.rivex.noteKeyWait(); });

EM_JS(void, ShowPicture, (const std::uint8_t* rgba, int width, int height, double time_us), {
  Module.rivex.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, time_us);
});

EM_JS(void, SoundTone, (int hz), { Module.rivex.tone(hz); });

EM_JS(void, NoteEnd, (int status), { Module.rivex.ended(status); });

// Passes keys from the page on, and notes that one came.
bool CollectKeys(KeySink& keys) {
  bool got = false;
  for (int code = TakePageKey(); code != -1; code = TakePageKey()) {
    if (code == -2) {
      keys.PressBreak();
    } else {
      keys.PushKey(static_cast<std::uint8_t>(code));
    }
    got = true;
  }
  return got;
}

}  // namespace

WebHost::WebHost() : start_ms_(emscripten_get_now()) {}

std::int64_t WebHost::NowUs() {
  return static_cast<std::int64_t>(std::floor((emscripten_get_now() - start_ms_) * 1000.0));
}

void WebHost::Present(const Frame& frame) {
  screen_.Hold(frame);
  Show(frame.time_us);
}

void WebHost::Show(std::int64_t now_us) {
  if (!screen_.holding() || !screen_.Changed(now_us)) return;
  const Image& picture = screen_.Draw(now_us, 1);
  rgba_.resize(picture.pixels.size() * 4);
  std::uint8_t* to = rgba_.data();
  for (const Rgb& p : picture.pixels) {
    *to++ = p.r;
    *to++ = p.g;
    *to++ = p.b;
    *to++ = 255;
  }
  ShowPicture(rgba_.data(), picture.width, picture.height, static_cast<double>(now_us));
}

void WebHost::Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) {
  bool got_key = false;
  bool waited = false;  // even a zero-length wait collects what is waiting
  for (;;) {
    got_key = CollectKeys(keys) || got_key;
    const std::int64_t now = NowUs();
    Show(now);
    if (wake_on_key && got_key) return;
    if (waited && now >= until_us) return;
    if (wake_on_key && until_us == kForever && !waited) NoteKeyWait();
    const std::int64_t wake_us = std::min(until_us, screen_.NextChangeUs(now));
    // The page's timers count whole milliseconds at best: a wake that comes early sleeps again.
    SleepInPage(wake_us == kForever ? INFINITY : static_cast<double>(wake_us - now) / 1000.0);
    waited = true;
  }
}

void WebHost::Tone(int hz) {
  SoundTone(hz);
}

void WebHost::Finish(const Frame& frame, int status) {
  SoundTone(0);
  screen_.Hold(frame);
  Show(NowUs());
  NoteEnd(status);
  // The monitor goes on showing the last screen, its cursor blinking, until the page starts
  // the program again and leaves this sleep unanswered.
  for (;;) {
    const std::int64_t now = NowUs();
    Show(now);
    const std::int64_t wake_us = screen_.NextChangeUs(now);
    SleepInPage(wake_us == kForever ? INFINITY : static_cast<double>(wake_us - now) / 1000.0);
  }
}

}  // namespace rivex

#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "hosts/common/wait_rounds.h"

namespace rivex {

namespace {

// The page side of the host lives in Module.rivex (page/page.js sets it up): a queue of key
// codes, the canvas, and the notes the page keeps of what the program does.

// The next key code the page has queued: 0-255, -2 for Ctrl-Break, -1 when none is waiting.
EM_JS(int, TakePageKey, (), { return Module.rivex.takeKey(); });

// Sleeps for `ms` (Infinity: until a key) or until the page has a key.
EM_ASYNC_JS(void, SleepInPage, (double ms), { await Module.rivex.sleep(ms); });

// The screen has settled: the program waits for a key (or has ended) with these 80x25 cells
// of character and attribute on it, or null for a picture of mode 13h.
EM_JS(void, NoteKeyWait, (const std::uint8_t* text),
      { Module.rivex.noteKeyWait(text ? HEAPU8.slice(text, text + 4000) : null); });

EM_JS(void, ShowPicture, (const std::uint8_t* rgba, int width, int height, double time_us), {
  Module.rivex.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, time_us);
});

// Whether the page is walking the reader to a place by its keys (see WebHost::skipped_us_).
EM_JS(int, PageWalking, (), { return Module.rivex.walking() ? 1 : 0; });

EM_JS(void, SoundTone, (int hz), { Module.rivex.tone(hz); });

EM_JS(void, NoteEnd, (int status, const std::uint8_t* text),
      { Module.rivex.ended(status, text ? HEAPU8.slice(text, text + 4000) : null); });

// Passes the keys the page has on.
void CollectKeys(KeySink& keys) {
  for (int code = TakePageKey(); code != -1; code = TakePageKey()) {
    if (code == -2) {
      keys.PressBreak();
    } else {
      keys.PushKey(static_cast<std::uint8_t>(code));
    }
  }
}

}  // namespace

WebHost::WebHost() : start_ms_(emscripten_get_now()) {}

std::int64_t WebHost::NowUs() {
  return static_cast<std::int64_t>(std::floor((emscripten_get_now() - start_ms_) * 1000.0)) +
         skipped_us_;
}

void WebHost::Present(const Frame& frame) {
  screen_.Hold(frame);
  text_mode_ = frame.mode != 0x13;
  if (text_mode_) std::copy(frame.text.begin(), frame.text.end(), text_.begin());
  Show(frame.time_us);
}

void WebHost::Show(std::int64_t now_us) {
  if (!screen_.holding() || !screen_.Changed(now_us) || PageWalking()) return;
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
  WaitRounds wait(until_us, wake_on_key, keys);
  // Where the page walks the reader to a place, it queues the next key here, or ends the
  // walk; the picture is shown once the walk is over.
  if (wake_on_key && until_us == kForever) NoteKeyWait(cells());
  for (;;) {
    CollectKeys(wait.keys());
    const std::int64_t now = NowUs();
    Show(now);
    if (wait.EndAt(now) != WaitRounds::End::kNotYet) return;
    if (until_us != kForever && PageWalking()) {
      skipped_us_ += std::max<std::int64_t>(0, until_us - now);
      return;
    }
    const std::int64_t wake_us = wait.WakeUs(screen_.NextChangeUs(now));
    // The page's timers count whole milliseconds at best: a wake that comes early sleeps again.
    SleepInPage(wake_us == kForever ? INFINITY : static_cast<double>(wake_us - now) / 1000.0);
    wait.Slept();
  }
}

void WebHost::Tone(int hz) {
  SoundTone(hz);
}

void WebHost::Finish(const Frame& frame, int status) {
  SoundTone(0);
  screen_.Hold(frame);
  Show(NowUs());
  NoteEnd(status, cells());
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

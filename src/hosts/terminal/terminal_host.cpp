#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "hosts/common/key_phase.h"
#include "hosts/common/key_sinks.h"
#include "hosts/common/wait_rounds.h"
#include "hosts/encode/kitty.h"
#include "hosts/encode/raster.h"
#include "hosts/messages/message_text.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/system_seam.h"
#include "hosts/terminal/terminal_screen.h"

namespace rivex {

namespace {

// A value of ours that names none of `names`, or nothing to say. Shown cut, in case it
// is long, and made visible, since anybody may have set it.
std::string Complaint(const char* variable, const char* value, bool names_one, const char* what,
                      const char* names) {
  if (value == nullptr || *value == '\0' || names_one) return {};
  constexpr std::size_t kShown = 64;
  const std::string_view all(value);
  std::string shown = VisibleText(all.substr(0, kShown));
  if (all.size() > kShown) shown += "...";
  return std::string("rivex: ") + variable + "=" + shown + " names no " + what + " (" + names +
         "); it is ignored";
}

}  // namespace

TerminalHost::Options TerminalHost::OptionsFromEnvironment() {
  Options options = OptionsFrom(ColourEnvironmentNow(), std::getenv("RIVEX_GRAPHICS"),
                                std::getenv("RIVEX_PALETTE"));
  options.charset = LocaleCharset();
  options.capabilities = CapabilitiesOfTerminal(std::getenv("TERM"));
  return options;
}

TerminalHost::Options TerminalHost::OptionsFrom(const ColourEnvironment& colour,
                                                const char* rivex_graphics,
                                                const char* rivex_palette) {
  Options options;
  options.colour = AnnouncedColourDepth(colour);
  options.fallback = FallbackColourDepth(colour);
  options.graphics = ForcedGraphics(rivex_graphics);
  options.palette = ForcedPalette(rivex_palette).value_or(true);
  options.multiplexer = IsMultiplexer(colour.term);
  for (std::string complaint :
       {Complaint("RIVEX_COLOR", colour.rivex_color, ForcedColourDepth(colour).has_value(),
                  "colour depth", "truecolor, 256 or 16"),
        Complaint("RIVEX_GRAPHICS", rivex_graphics, options.graphics.has_value(),
                  "way of drawing pictures", "kitty, sixel or blocks"),
        Complaint("RIVEX_PALETTE", rivex_palette, ForcedPalette(rivex_palette).has_value(),
                  "use of the palette", "on or off")}) {
    if (!complaint.empty()) options.complaints.push_back(std::move(complaint));
  }
  return options;
}

TerminalHost::TerminalHost(const Options& options, const TerminalLink& link)
    : time_(*link.clock),
      start_us_(time_.NowUs()),
      tty_(options.output, link.input_fd, link.output_fd),
      options_(options),
      glyphs_(options.charset, options.line_drawing) {
  // The machine's waits are exact, and some short (the end of the retrace a key waits for is
  // microseconds away).
  AskForExactWaits();
  for (const std::string& complaint : options.complaints) {
    std::fprintf(stderr, "%s\n", complaint.c_str());
  }
  SetAfterLeave();
  tty_.Enter();
  size_ = tty_.QuerySize();
  // Until the terminal has answered, what the environment says holds, or the fallback.
  colour_ = options.colour.value_or(options.fallback);
  graphics_ = options.graphics.value_or(Graphics::kBlocks);
  if (graphics_ != Graphics::kBlocks) {
    cell_ = CellSizeFrom({}, size_.columns, size_.rows, size_.pixel_width, size_.pixel_height);
  }
  renderer_ = ScreenRenderer(colour_, glyphs_, options_.capabilities);
  // One round of questions for all that the environment leaves open, sent at once; the
  // answers are taken as they come, however late, while the first frames go out (the
  // program starts on a black screen).
  if (!options.colour || options.graphics != Graphics::kBlocks || options.palette) {
    TerminalUnknowns unknown;
    unknown.colour = !options.colour;
    unknown.graphics = !options.graphics;
    unknown.cell = options.graphics != Graphics::kBlocks;
    unknown.multiplexer = options.multiplexer;
    tty_.Write(TerminalQuestions(unknown));
    asking_ = true;
    asked_us_ = RealUs();
  }
}

void TerminalHost::TakeReports() {
  const TerminalReports& reports = decoder_.reports();
  if (asking_ && reports.total > reports_seen_) {
    // The newest report is number `total`: those since the last look end the list.
    const auto fresh = static_cast<std::ptrdiff_t>(std::min<std::int64_t>(
        reports.total - reports_seen_, static_cast<std::int64_t>(reports.recent.size())));
    for (auto it = reports.recent.end() - fresh; it != reports.recent.end(); ++it) {
      answers_.Feed(*it);
    }
    if (answers_.answers().complete) {
      asking_ = false;
      pacing_.Answering(asked_us_, RealUs());
      TakeAnswers(answers_.answers());
    }
  }
  reports_seen_ = reports.total;
  pacing_.Observe(RealUs(), reports.device_attributes);
}

void TerminalHost::TakeAnswers(const TerminalAnswers& answers) {
  const Options& options = options_;
  // Fades in the palette only where the terminal gave all of it, which every way out gives
  // back; from the next frame on.
  palette_ = options.palette && answers.palette.complete();
  picture_palette_ = palette_ && answers.palette.answered_last;
  palette_restore_ = PaletteRestoreBytes(answers.palette);
  if (palette_) SetAfterLeave(palette_restore_);
  if (answers.kitty_keyboard) tty_.DisambiguateKeys();
  const ColourDepth colour =
      options.colour.value_or(answers.truecolour ? ColourDepth::kTrueColour : options.fallback);
  const Graphics graphics = options.graphics.value_or(GraphicsFromAnswers(answers));
  if (graphics != Graphics::kBlocks) {
    cell_ = CellSizeFrom(answers, size_.columns, size_.rows, size_.pixel_width, size_.pixel_height);
  }
  if (colour == colour_ && graphics == graphics_ && graphics == Graphics::kBlocks && !palette_) {
    return;
  }
  // What the terminal shows stays; the frames from now on are drawn the new way, the one it
  // shows again in full, as after a resize.
  colour_ = colour;
  graphics_ = graphics;
  renderer_ = ScreenRenderer(colour_, glyphs_, options_.capabilities);
  rendered_current_ = false;
  picture_current_ = false;
  frame_pending_ = have_frame_;
}

void TerminalHost::SetAfterLeave(std::string_view palette) {
  std::string bytes(glyphs_.shifts() ? kNormalCharsets : std::string_view());
  tty_.SetAfterLeave(bytes.append(palette));
}

TerminalHost::~TerminalHost() {
  Leave();
}

void TerminalHost::Leave() {
  if (tty_.entered()) CollectAnswers();
  tty_.Leave();
}

void TerminalHost::CollectAnswers() {
  // A question still queued goes with the rest of its frame, cancelled: no answer comes.
  if (tty_.HasUnsent()) return;
  const std::int64_t until = std::min(pacing_.DeadlineUs(), RealUs() + kCollectLimitUs);
  while (pacing_.Owed(decoder_.reports().device_attributes)) {
    const std::int64_t left_us = until - RealUs();
    if (left_us <= 0) return;
    pollfd input{tty_.input_fd(), POLLIN, 0};
    if (time_.Wait(&input, 1, left_us) <= 0) continue;
    std::string bytes;
    if (tty_.Read(bytes) != Tty::ReadResult::kData) return;
    decoder_.Feed(bytes, ClockUs(), dropped_keys_);  // keys typed now are too late to act
  }
}

std::int64_t TerminalHost::RealUs() const {
  return time_.NowUs() - start_us_;
}

std::int64_t TerminalHost::ClockUs() const {
  return clock_.At(RealUs());
}

std::int64_t TerminalHost::NowUs() {
  const std::int64_t now = ClockUs();
  if (!key_phase_pending_) return now;
  // The program's first look at the clock since a key ended its key read: the key is placed
  // late in a retrace, so that the wait the program makes before it redraws is over within
  // microseconds. The time returned is the one the shift was worked out for; a second
  // reading could already be a microsecond on.
  key_phase_pending_ = false;
  const std::int64_t shift = KeyPhaseShiftUs(now);
  clock_.Shift(shift);
  return now + shift;
}

void TerminalHost::Present(const Frame& frame) {
  frame_.HoldShown(frame);
  have_frame_ = true;
  frame_pending_ = true;
  ShowIfDue(ClockUs());
}

// A frame goes out only when the terminal has taken the last one and the interval has
// passed; until then a newer frame replaces it, so frames are skipped, never queued.
void TerminalHost::ShowIfDue(std::int64_t now_us) {
  if (!frame_pending_) return;
  tty_.Flush();
  if (tty_.HasUnsent() || now_us < last_shown_us_ + kPresentIntervalUs) return;
  pacing_.Observe(RealUs(), decoder_.reports().device_attributes);
  if (!pacing_.Ready()) return;  // the terminal has not yet read the frame before
  Show(now_us);
}

PixelPicture TerminalHost::PixelsFor(const Frame& frame) const {
  if (frame.mode != 0x13 || graphics_ == Graphics::kBlocks) return {};
  if (graphics_ == Graphics::kSixel) return PlaceSixelPicture(size_.columns, size_.rows, cell_);
  return PlacePixelPicture(size_.columns, size_.rows, cell_);
}

void TerminalHost::Show(std::int64_t now_us) {
  frame_pending_ = false;
  // A frame that shows what the terminal already shows costs nothing to present.
  if (rendered_current_ && frame_.SameContent(rendered_)) return;
  const Frame frame = frame_.view();
  std::string picture;
  TermScreen screen = ComposeFor(frame, picture);
  const std::string bytes = RenderInItsColours(frame, screen, picture);
  rendered_.HoldShown(frame);
  rendered_current_ = true;
  if (bytes.empty()) return;  // nothing changed, nothing presented
  Send(bytes, now_us);
}

// The cells for the frame, and in `picture` the bytes of a picture in pixels where it is
// drawn so and has moved or changed since it was sent.
TermScreen TerminalHost::ComposeFor(const Frame& frame, std::string& picture) {
  const PixelPicture at = PixelsFor(frame);
  if (at.fits) {
    // A picture the terminal already shows where it should is not sent again.
    Image raster = RasterOfFrame(frame, true);
    if (!picture_current_ || !(at == shown_at_) || raster != shown_picture_) {
      picture = pictures_.Bytes(raster, graphics_, at);
      shown_picture_ = std::move(raster);
      shown_at_ = at;
      picture_shown_ = picture_current_ = true;
    }
    return ComposeUnderPicture(size_.columns, size_.rows);
  }
  if (picture_shown_) {
    // Kitty keeps its pictures apart from the cells and deletes them when told; sixel
    // pixels stay until cells are drawn over them, and a cleared screen draws them all.
    if (graphics_ == Graphics::kKitty) {
      picture = KittyDelete(kPictureImageId);
    } else {
      renderer_.Invalidate();
    }
    picture_shown_ = picture_current_ = false;
  }
  TermScreen screen = ComposeScreen(frame, size_.columns, size_.rows);
  if (frame.mode == kPictureMode && !glyphs_.half_blocks()) HalfBlocksAsBlanks(screen.cells);
  return screen;
}

// The frame's bytes: a text screen in the terminal's palette entries where it can be, the
// logo in half blocks through the entries from 255 down where it can be, else in direct
// colours. Entries the logo takes are given back on the way out.
std::string TerminalHost::RenderInItsColours(const Frame& frame, TermScreen& screen,
                                             const std::string& picture) {
  PaletteColours colours;
  std::vector<Rgb> mixes;
  const bool in_palette = palette_ && InPaletteEntries(frame, screen);
  if (in_palette) {
    colours = TextColoursOf(frame);
  } else if (picture_palette_ && colour_ == ColourDepth::kTrueColour &&
             graphics_ == Graphics::kBlocks && glyphs_.half_blocks()) {
    InPictureEntries(frame, screen, mixes);
  }
  std::string bytes = renderer_.Render(screen, picture, in_palette ? &colours : nullptr, mixes);
  if (renderer_.most_picture_mixes() > reset_mixes_) {
    reset_mixes_ = renderer_.most_picture_mixes();
    SetAfterLeave(palette_restore_ + PictureEntriesResetBytes(reset_mixes_));
  }
  return bytes;
}

// Sends a frame's bytes, and with them, when output is paced, the question whose answer comes
// once the terminal has read all of the frame.
void TerminalHost::Send(const std::string& bytes, std::int64_t now_us) {
  tty_.Write(bytes);
  if (pacing_.on()) {
    tty_.Write(OutputPacing::kQuestion);
    pacing_.Sent(RealUs(), decoder_.reports().device_attributes, bytes.size());
  }
  last_shown_us_ = now_us;
}

void TerminalHost::Resize() {
  size_ = tty_.QuerySize();
  renderer_.Invalidate();  // terminals keep, lose or reflow cells on a resize: redraw all
  rendered_current_ = false;
  picture_current_ = false;  // the picture too, which a clear may have taken
  frame_pending_ = have_frame_;
  ShowIfDue(ClockUs());
}

void TerminalHost::OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      Resize();
      return;
    case SIGTSTP:  // stop as asked, with the terminal given back meanwhile
      // The machine's clock stands still from the key to the continue: a wait the program
      // was in (the farewell logo's two seconds) has all of its time after fg.
      clock_.Stop(RealUs());
      CollectAnswers();
      tty_.Leave();  // the keyboard flags popped with the rest
      decoder_.ForgetKeyboardFlags();
      if (!ScreenSignals::StopAsAsked()) {  // not stopped after all: nothing will continue us
        clock_.GoOn(RealUs());
        tty_.Enter();
        Resize();
      }
      clock_.GoOn(RealUs());
      return;
    case SIGCONT:
      if (tty_.entered()) {
        tty_.ApplyRawMode();  // stopped from outside: the alternate screen is still ours
      } else {
        tty_.Enter();  // back from our own stop: the shell has had the terminal
      }
      Resize();
      return;
    default:
      return;
  }
}

void TerminalHost::Poll(std::int64_t timeout_us, KeySink& keys) {
  pollfd fds[3] = {{tty_.input_fd(), POLLIN, 0},
                   {tty_.signal_fd(), POLLIN, 0},
                   {tty_.HasUnsent() ? tty_.output_fd() : -1, POLLOUT, 0}};
  if (time_.Wait(fds, 3, timeout_us == kForever ? -1 : std::max<std::int64_t>(0, timeout_us)) <= 0)
    return;
  if (fds[1].revents & POLLIN) {
    while (const int signal = tty_.NextSignal()) OnSignal(signal);
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    std::string bytes;
    if (tty_.Read(bytes) == Tty::ReadResult::kHangUp) throw TerminalSignalled{SIGHUP};
    decoder_.Feed(bytes, ClockUs(), KeysFor(keys));
    TakeReports();
    // An answer for the kitty keyboard protocol, however late: from now on Esc is a key at
    // once. (The push's own answer, with the flags in force, tells the decoder so.)
    if (decoder_.reports().keyboard_flags > 0) tty_.DisambiguateKeys();
  }
  if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) tty_.Flush();
}

void TerminalHost::Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) {
  WaitRounds wait(until_us, wake_on_key, keys);
  // A wait for no time and for no key is the program's look at its keyboard (the one way
  // the machine's keyboard asks whether a key is waiting, and so how a flush ends).
  const bool look = !wake_on_key && until_us <= ClockUs();
  for (;;) {
    const std::int64_t now = ClockUs();
    decoder_.Expire(now, KeysFor(wait.keys()));
    ShowIfDue(now);
    switch (wait.EndAt(now)) {
      case WaitRounds::End::kKey:
        // A blocking key read: while the program waited it could not see the clock, so where
        // in the frame the key came is chosen when it looks again.
        if (until_us == kForever) key_phase_pending_ = true;
        return;
      case WaitRounds::End::kTime:
        if (look) Look(wait.keys());
        return;
      case WaitRounds::End::kNotYet:
        break;
    }
    std::int64_t deadline = wait.WakeUs(decoder_.DeadlineUs());
    if (frame_pending_ && !tty_.HasUnsent()) {
      std::int64_t due = last_shown_us_ + kPresentIntervalUs;
      // Held for the terminal's answer, which wakes the wait; at the time limit it goes anyway.
      if (!pacing_.Ready()) due = std::max(due, now + pacing_.DeadlineUs() - RealUs());
      deadline = std::min(deadline, due);
    }
    // The kernel wakes a sleeper tens of microseconds late: a wait shorter than that (the
    // rest of the retrace after a key) is spent looking instead, so that it ends on time.
    const bool short_wait = deadline != kForever && deadline - now <= kLookUs;
    Poll(deadline == kForever ? kForever : short_wait ? 0 : deadline - now, wait.keys());
    wait.Slept();
  }
}

void TerminalHost::Tone(int hz) {
  if (hz > 0 && !tone_on_) tty_.Write("\a");
  tone_on_ = hz > 0;
}

// An Esc held back for its timeout was typed before the look: given now, it goes with the
// keys the look collects (a flush discards it with them) instead of coming out after a flush
// and acting on the screen the flush prepared.
void TerminalHost::Look(KeySink& keys) {
  decoder_.Look(KeysFor(keys));
}

// Keys typed while the terminal is too small to show the screen would act unseen.
KeySink& TerminalHost::KeysFor(KeySink& keys) {
  return PlaceTextScreen(size_.columns, size_.rows).fits ? keys : dropped_keys_;
}

void TerminalHost::Finish(const Frame& frame, int /*status*/) {
  tty_.BeginEnd();
  CollectAnswers();
  // Only a text screen can stay behind.
  tty_.Leave(frame.mode == 0x13 ? std::string() : FinalScreenBytes(frame, colour_, glyphs_));
}

}  // namespace rivex

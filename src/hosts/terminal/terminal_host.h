// The terminal host: the machine shown in any modern terminal, in truecolor, with code
// page 437 turned into the locale's characters, and the terminal's keys turned into the PC's.
//
//   key_decoder      bytes from the terminal -> PC key codes (Esc timeout, split reads)
//   terminal_query   the questions asked at start, and what the answers say it can do
//   terminal_bounds  the ranges every size the terminal or the kernel gives is held to
//   terminal_screen  a frame -> the terminal's cells (centring, half blocks, size notice),
//                    and where a picture in pixels goes
//   picture_bytes    a mode 13h frame -> a kitty or sixel picture, each encoded once
//   glyph_set        code page 437 -> the locale's character set: UTF-8, or the nearest of
//                    8859-1, the line-drawing set and ASCII
//   screen_renderer  what the terminal shows + the cells wanted -> the bytes between them
//   tty              raw mode, non-blocking output, signals, the terminal as found at the end
//   system_seam      the calls POSIX lacks (signalfd, ppoll, prctl) beside their POSIX forms
//   terminal_capabilities  which sequences the terminal's terminfo entry says it takes
//   output_pacing    when the next frame may go: the terminal's answer to the last is back
//   terminal_host    the Host: time, waiting without spinning, at most 70 presents a second
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/key_sinks.h"
#include "hosts/look/frame_copy.h"
#include "hosts/look/image.h"
#include "hosts/terminal/colour_depth.h"
#include "hosts/terminal/glyph_set.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/output_pacing.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/system_seam.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/tty.h"
#include "platform/host.h"

namespace rivex {

// Thrown out of the program when the terminal is lost (its input ends or fails); main
// gives the terminal back and exits with 128 + SIGHUP. Signals that end the process are
// answered by the tty at once, wherever the program is.
struct TerminalSignalled {
  int signal;
};

// The machine's clock from the real one (microseconds since the host started): it runs
// with it, less the time the process spent stopped (Ctrl-Z, until fg), plus the shifts made
// at keys. Pure: the real time is given at each call.
class MachineClock {
 public:
  std::int64_t At(std::int64_t real_us) const {
    return (stopped_since_us_ >= 0 ? stopped_since_us_ : real_us) - stopped_us_ + shift_us_;
  }
  void Shift(std::int64_t us) { shift_us_ += us; }
  // The process stops at `real_us`: the clock stands still until it goes on.
  void Stop(std::int64_t real_us) {
    if (stopped_since_us_ < 0) stopped_since_us_ = real_us;
  }
  // It goes on at `real_us`, from where it stood.
  void GoOn(std::int64_t real_us) {
    if (stopped_since_us_ < 0) return;
    stopped_us_ += std::max<std::int64_t>(0, real_us - stopped_since_us_);
    stopped_since_us_ = -1;
  }

 private:
  std::int64_t shift_us_ = 0;           // how far the clock has been moved on at keys
  std::int64_t stopped_us_ = 0;         // the time spent stopped, not counted
  std::int64_t stopped_since_us_ = -1;  // when a stop began, while it lasts
};

// The terminal a host runs on and the clock it goes by: standard input and output and the
// system's clock, or a test's, whose clock moves only as the host waits on it.
struct TerminalLink {
  int input_fd = 0;
  int output_fd = 1;
  HostClock* clock = &HostClock::System();
};

class TerminalHost : public Host {
 public:
  // The shortest time between two presents: at most 70 a second.
  static constexpr std::int64_t kPresentIntervalUs = FrameStartUs(1);
  // A wait this short is spent looking rather than sleeping: a sleep would end later.
  static constexpr std::int64_t kLookUs = 50;

  struct Options {
    Tty::Output output = Tty::Output::kOwnDescriptor;
    // The terminal's colours; when not given, the terminal is asked at start whether it
    // takes 24-bit colour, and `fallback` holds when it does not say.
    std::optional<ColourDepth> colour = ColourDepth::kTrueColour;
    ColourDepth fallback = ColourDepth::k16;
    // How the mode 13h picture is drawn; when not given, as the terminal says it can. Any
    // but half blocks needs the size of a cell, which the terminal is asked for at start.
    std::optional<Graphics> graphics = Graphics::kBlocks;
    // Whether text screens are drawn in the terminal's 16 palette entries, set to the VGA's
    // colours, where the terminal answers for all of them (asked at start).
    bool palette = false;
    // The character set of the locale, and whether the terminal has the line-drawing set.
    Charset charset = Charset::kUtf8;
    bool line_drawing = true;
    // TERM names tmux or GNU screen (IsMultiplexer).
    bool multiplexer = false;
    // Which ways of drawing the terminal allows (its terminfo entry's).
    TerminalCapabilities capabilities;
    // What the environment set that names nothing, a line each: said on stderr once, as the
    // host starts and before it takes the screen, where it would be drawn over.
    std::vector<std::string> complaints;
  };
  // The options the environment gives (RIVEX_COLOR, COLORTERM, TERM and its terminfo
  // entry, RIVEX_GRAPHICS, RIVEX_PALETTE, and the locale's LC_ALL, LC_CTYPE or LANG).
  static Options OptionsFromEnvironment();
  // The same from the variables' values (nullptr: unset). A value set but naming nothing
  // is left out, with a complaint; an empty one is as unset.
  static Options OptionsFrom(const ColourEnvironment& colour, const char* rivex_graphics,
                             const char* rivex_palette = nullptr);

  TerminalHost() : TerminalHost(Options{}) {}
  explicit TerminalHost(const Options& options, const TerminalLink& link = {});
  ~TerminalHost() override;

  std::int64_t NowUs() override;
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override;
  void Present(const Frame& frame) override;
  void Tone(int hz) override;
  // Gives the terminal back and prints the final text screen onto the main screen.
  void Finish(const Frame& frame, int status) override;

  // Gives the terminal back as it was found; also done when the host goes.
  void Leave();

 private:
  // The machine's clock as it stands, for the host's own use; NowUs is the program's look at
  // it, which places a key just read in the frame.
  std::int64_t ClockUs() const;
  void ShowIfDue(std::int64_t now_us);
  void Show(std::int64_t now_us);
  TermScreen ComposeFor(const Frame& frame, std::string& picture);
  std::string RenderInItsColours(const Frame& frame, TermScreen& screen,
                                 const std::string& picture);
  void Send(const std::string& bytes, std::int64_t now_us);
  // Where the frame goes in pixels; not `fits` when it is drawn in cells.
  PixelPicture PixelsFor(const Frame& frame) const;
  void Resize();
  void OnSignal(int signal);
  void Poll(std::int64_t timeout_us, KeySink& keys);
  // What the decoder took since the last look that is no key: answers to the start-up
  // questions, however late, go to the answer reader until they are all in; the answers to
  // the pacing question let the next frame go.
  void TakeReports();
  // The start-up answers are all in: what they choose holds from the next frame on.
  void TakeAnswers(const TerminalAnswers& answers);
  // What every way out sends after the leave sequence: the character sets given back where
  // the glyphs shift between them, then `palette`.
  void SetAfterLeave(std::string_view palette = {});
  // Before the terminal is given back: the answers owed for frames sent are read, for as
  // long as the link was seen to need and two seconds at most, so that none reaches the
  // shell as if typed there.
  void CollectAnswers();
  static constexpr std::int64_t kCollectLimitUs = 2000000;
  KeySink& KeysFor(KeySink& keys);

  // The real time since the start, which the machine's clock is made of.
  std::int64_t RealUs() const;
  // The program has looked at its keyboard without waiting (a flush ends so): a key the
  // decoder holds back was typed before it, and goes with what the look collects.
  void Look(KeySink& keys);

  HostClock& time_;        // the real time, and the waits
  std::int64_t start_us_;  // on time_, when the host started
  MachineClock clock_;     // the machine's clock: stopped while the process is, shifted at keys
  bool key_phase_pending_ = false;  // a key ended a key read; the program has not looked since
  Tty tty_;
  KeyDecoder decoder_;
  Options options_;
  // The start-up questions, answered while the first frames go out.
  bool asking_ = false;
  std::int64_t asked_us_ = 0;  // real time
  AnswerReader answers_;
  std::int64_t reports_seen_ = 0;  // the decoder's count of reports at the last look
  OutputPacing pacing_;            // fed with real time
  ColourDepth colour_ = ColourDepth::kTrueColour;
  Graphics graphics_ = Graphics::kBlocks;
  CellSize cell_;
  GlyphSet glyphs_;
  ScreenRenderer renderer_;
  bool palette_ = false;  // text screens in the terminal's palette
  // The picture in half blocks in the palette too, where it has 256 entries and the colours
  // are drawn exact (24 bits); and the bytes that set it all back, those for the picture's
  // entries once it has taken some.
  bool picture_palette_ = false;
  std::string palette_restore_;
  int reset_mixes_ = 0;
  Tty::Size size_;
  // Whether the terminal may show a picture in pixels, which leaving mode 13h takes away;
  // and whether it is known to show `shown_picture_` at `shown_at_`.
  bool picture_shown_ = false;
  bool picture_current_ = false;
  Image shown_picture_;
  PixelPicture shown_at_;
  PictureCache pictures_;
  FrameCopy frame_;     // the frame last offered, kept until it has been shown
  FrameCopy rendered_;  // the frame the terminal was last brought to, when current
  bool rendered_current_ = false;
  bool have_frame_ = false;
  bool frame_pending_ = false;
  std::int64_t last_shown_us_ = -kPresentIntervalUs;
  bool tone_on_ = false;
  DroppingSink dropped_keys_;
};

}  // namespace rivex

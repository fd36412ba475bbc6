// The terminal host: the machine shown in any modern terminal, in truecolor, with code
// page 437 turned into Unicode, and the terminal's keys turned into the PC's.
//
//   key_decoder      bytes from the terminal -> PC key codes (Esc timeout, split reads)
//   terminal_query   the questions asked at start, and what the answers say it can do
//   terminal_bounds  the ranges every size the terminal or the kernel gives is held to
//   terminal_screen  a frame -> the terminal's cells (centring, half blocks, size notice),
//                    and where a picture in pixels goes
//   picture_bytes    a mode 13h frame -> a kitty or sixel picture, each encoded once
//   screen_renderer  what the terminal shows + the cells wanted -> the bytes between them
//   tty              raw mode, non-blocking output, signals, the terminal as found at the end
//   terminal_host    the Host: time, waiting without spinning, at most 70 presents a second
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/render/frame_copy.h"
#include "hosts/render/image.h"
#include "hosts/render/key_sinks.h"
#include "hosts/terminal/colour_depth.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/screen_renderer.h"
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

class TerminalHost : public Host {
 public:
  // The shortest time between two presents: at most 70 a second.
  static constexpr std::int64_t kPresentIntervalUs = (1000000 + 69) / 70;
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
    // What the environment set that names nothing, a line each: said on stderr once, as the
    // host starts and before it takes the screen, where it would be drawn over.
    std::vector<std::string> complaints;
  };
  // The options the environment gives (RIVEX_COLOR, COLORTERM, TERM, RIVEX_GRAPHICS).
  static Options OptionsFromEnvironment();
  // The same from the variables' values (nullptr: unset). A value set but naming nothing
  // is left out, with a complaint; an empty one is as unset.
  static Options OptionsFrom(const ColourEnvironment& colour, const char* rivex_graphics);

  TerminalHost() : TerminalHost(Options{}) {}
  explicit TerminalHost(const Options& options);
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
  // Where the frame goes in pixels; not `fits` when it is drawn in cells.
  PixelPicture PixelsFor(const Frame& frame) const;
  void Resize();
  void OnSignal(int signal);
  void Poll(std::int64_t timeout_us, KeySink& keys);
  // Asks the terminal what it can do; waits 100 ms at most, showing nothing meanwhile.
  TerminalAnswers AskTheTerminal();
  KeySink& KeysFor(KeySink& keys);

  std::chrono::steady_clock::time_point start_;
  std::int64_t clock_shift_us_ = 0;  // how far the machine's clock has been moved on at keys
  bool key_phase_pending_ = false;   // a key ended a key read; the program has not looked since
  Tty tty_;
  KeyDecoder decoder_;
  ColourDepth colour_ = ColourDepth::kTrueColour;
  Graphics graphics_ = Graphics::kBlocks;
  CellSize cell_;
  ScreenRenderer renderer_;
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

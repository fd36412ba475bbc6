// The terminal device: its modes (raw while the screen runs, as found at the end), output
// that never blocks the program, and the signals a terminal program must answer.
//
// Signals that only change what the screen should look like (a resize, a stop, a continue)
// are read from a descriptor (system_seam.h), so none interrupts the program halfway. Signals
// that end the process are answered at once, whatever the program is doing: the terminal
// is given back and the process ends with 128 + the signal's number; a crash gives the
// terminal back and then dies of its signal. A broken pipe is ignored; the failed write
// says the terminal has gone.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "hosts/terminal/system_seam.h"
#include "hosts/terminal/terminal_bounds.h"

namespace rivex {

class Tty {
 public:
  // Whether standard input and output are both terminals.
  static bool StandardStreamsAreTerminals();

  // How output reaches the terminal. A descriptor of our own can be made non-blocking
  // without touching the shell's; when the terminal's name cannot be opened again (another
  // user's pseudo-terminal), standard output is shared with the shell and stays blocking,
  // and output is written only as far as the terminal says it has room.
  enum class Output { kOwnDescriptor, kShared };

  // Takes the signals over and remembers the terminal's modes; changes nothing on screen.
  // The terminal is standard input and output, or the descriptors given (a test's).
  explicit Tty(Output output = Output::kOwnDescriptor, int input_fd = 0, int output_fd = 1);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Raw keys, the alternate screen, cursor hidden, no autowrap, the wheel reported; the
  // modes changed saved first. Again after a stop, whatever the shell did meanwhile.
  void Enter();
  // Raw keys again, the screen untouched: after a stop that was not ours, when the
  // alternate screen is still in place but the shell may have set its own modes. Raw except
  // for the suspend key, which stops the program as it would any other; Ctrl-C and the
  // quit key are keys like the rest.
  void ApplyRawMode();
  // Everything as it was found: the main screen, colours reset, the modes changed as
  // saved (or as terminals start, where the terminal keeps no saved modes);
  // `then` goes out after that, onto the main screen. A frame still going out is dropped
  // and its half-sent sequence cancelled. However long the terminal takes, this returns
  // within two seconds, and the terminal gets the leave sequence in any case.
  void Leave(std::string_view then = {});
  bool entered() const { return entered_; }
  // Bytes that every way out sends after the leave sequence, a signal's handler included
  // (the terminal's palette as found, the picture's entries set back); at most
  // kMostAfterLeave of them, room for the 16 entries as any terminal answers them and the
  // picture's 240 reset.
  static constexpr std::size_t kMostAfterLeave = 2048;
  void SetAfterLeave(std::string_view bytes);

  // The terminal speaks the kitty keyboard protocol: from here on its "disambiguate" flag is
  // pushed on every entry (now, when entered) and popped on every way out (the end, each
  // signal, a stop), so that Esc comes as a sequence of its own, at once.
  void DisambiguateKeys();
  bool keys_disambiguated() const { return keys_disambiguated_; }

  // From here on the run is ending with its own status: a signal that asks the process to
  // end changes nothing (the end takes two seconds at most).
  void BeginEnd();

  // The kernel's size of the terminal, held to the ranges of BoundedSize; 80x25 when it
  // has none.
  using Size = TerminalSize;
  Size QuerySize() const;

  // Output goes out as fast as the terminal takes it, never waiting: what it cannot take
  // yet stays queued, and Flush sends more of it.
  void Write(std::string_view bytes);
  void Flush();
  bool HasUnsent() const { return sent_ < unsent_.size(); }

  enum class ReadResult { kNothing, kData, kHangUp };
  // Appends what standard input holds to `into`, without waiting.
  ReadResult Read(std::string& into);
  // The next signal that arrived, or 0.
  int NextSignal() { return signals_.Next(); }

  int input_fd() const { return in_fd_; }
  int output_fd() const { return out_fd_; }
  int signal_fd() const { return signals_.fd(); }

 private:
  void SetOutputBlocking(bool blocking);
  // Sends what is queued, for two seconds at most; when the terminal has not taken it by
  // then, what it holds unread is dropped and only the leave sequence is left for it.
  void DrainForTheEnd();

  ScreenSignals signals_;
  termios saved_modes_{};
  bool entered_ = false;
  bool keys_disambiguated_ = false;
  int in_fd_ = 0;
  int out_fd_ = 1;
  bool own_out_fd_ = false;  // a descriptor of our own, so non-blocking is ours alone
  int saved_out_flags_ = 0;
  std::string unsent_;
  std::size_t sent_ = 0;
};

}  // namespace rivex

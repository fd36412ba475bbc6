// The terminal device: its modes (raw while the screen runs, as found at the end), output
// that never blocks the program, and the signals a terminal program must answer. Signals
// are blocked and read from a descriptor, so none interrupts the program halfway.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rivex {

class Tty {
 public:
  // Whether standard input and output are both terminals.
  static bool StandardStreamsAreTerminals();

  // Takes the signals over and remembers the terminal's modes; changes nothing on screen.
  Tty();
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Raw keys, the alternate screen, cursor hidden, no autowrap, the wheel as arrow keys.
  // Again after a stop, whatever the shell did meanwhile.
  void Enter();
  // Raw keys again, the screen untouched: after a stop that was not ours, when the
  // alternate screen is still in place but the shell may have set its own modes.
  void ApplyRawMode();
  // Everything as it was found: the main screen, cursor shown, modes and colours reset.
  void Leave();
  bool entered() const { return entered_; }

  struct Size {
    int columns = 80, rows = 25;
  };
  Size QuerySize() const;

  // Output goes out as fast as the terminal takes it, never waiting: what it cannot take
  // yet stays queued, and Flush sends more of it.
  void Write(std::string_view bytes);
  void Flush();
  bool HasUnsent() const { return sent_ < unsent_.size(); }
  // Waits until everything is out, the terminal is gone or a limit of two seconds has
  // passed, for the end.
  void Drain();

  enum class ReadResult { kNothing, kData, kHangUp };
  // Appends what standard input holds to `into`, without waiting.
  ReadResult Read(std::string& into);
  // The next signal that arrived, or 0.
  int NextSignal();

  int input_fd() const { return 0; }
  int output_fd() const { return out_fd_; }
  int signal_fd() const { return signal_fd_; }

 private:
  void SetOutputBlocking(bool blocking);

  termios saved_modes_{};
  bool entered_ = false;
  int out_fd_ = 1;
  bool own_out_fd_ = false;  // a descriptor of our own, so non-blocking is ours alone
  int saved_out_flags_ = 0;
  int signal_fd_ = -1;
  sigset_t saved_mask_{};
  std::string unsent_;
  std::size_t sent_ = 0;
};

}  // namespace rivex

#include "hosts/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace rivex {

namespace {

constexpr std::string_view kEnterScreen =
    "\x1b[?1049h"   // the alternate screen
    "\x1b[?25l"     // cursor hidden
    "\x1b[?7l"      // no autowrap: a write in the last column never scrolls
    "\x1b[?1007h";  // the wheel sends Up and Down, and selection stays the user's
constexpr std::string_view kLeaveScreen =
    "\x1b[?2026l"  // no update left half open
    "\x1b[r"       // whole-screen scrolling
    "\x1b[0m"
    "\x1b[?1007l"
    "\x1b[?7h"
    "\x1b[?25h"
    "\x1b[?1049l";
constexpr char kCancel = '\x18';  // CAN: a control sequence in progress is abandoned

// How long the end waits for a terminal that takes no more output.
constexpr auto kDrainLimit = std::chrono::seconds(2);

sigset_t TerminalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGCONT, SIGTSTP}) {
    sigaddset(&set, s);
  }
  return set;
}

}  // namespace

bool Tty::StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

Tty::Tty() {
  if (tcgetattr(STDIN_FILENO, &saved_modes_) != 0) {
    throw std::runtime_error("cannot read the terminal's modes");
  }
  const sigset_t signals = TerminalSignals();
  sigprocmask(SIG_BLOCK, &signals, &saved_mask_);
  signal_fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd_ < 0) {
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    throw std::runtime_error("cannot take over the terminal's signals");
  }
  // A descriptor of our own for output, so that making it non-blocking does not reach the
  // shell, which shares standard output's.
  if (const char* name = ttyname(STDOUT_FILENO)) {
    out_fd_ = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    own_out_fd_ = out_fd_ >= 0;
  }
  if (!own_out_fd_) out_fd_ = STDOUT_FILENO;
  saved_out_flags_ = fcntl(out_fd_, F_GETFL);
}

Tty::~Tty() {
  Leave();
  if (own_out_fd_) close(out_fd_);
  // Signals that came after the last wait find the run ended and its exit status set;
  // unblocked, they would end the process by their default action instead.
  while (NextSignal() != 0) {
  }
  close(signal_fd_);
  sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

void Tty::SetOutputBlocking(bool blocking) {
  const int flags = blocking ? (saved_out_flags_ & ~O_NONBLOCK) : (saved_out_flags_ | O_NONBLOCK);
  fcntl(out_fd_, F_SETFL, flags);
}

void Tty::ApplyRawMode() {
  termios raw = saved_modes_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void Tty::Enter() {
  ApplyRawMode();
  SetOutputBlocking(false);
  entered_ = true;
  Write(kEnterScreen);
}

void Tty::Leave() {
  if (!entered_) return;
  entered_ = false;
  // The rest of a frame still queued no longer matters, and the leave sequence must not
  // wait behind it; a CAN ends whatever sequence the terminal got only part of.
  const bool cut = HasUnsent();
  unsent_.clear();
  sent_ = 0;
  if (cut) unsent_.assign(1, kCancel);
  Write(kLeaveScreen);
  Drain();  // a time limit of its own, for these few bytes
  SetOutputBlocking(true);
  if (!own_out_fd_) fcntl(out_fd_, F_SETFL, saved_out_flags_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes_);
}

Tty::Size Tty::QuerySize() const {
  winsize ws{};
  Size size;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
  }
  return size;
}

void Tty::Write(std::string_view bytes) {
  if (!HasUnsent()) {
    unsent_.clear();
    sent_ = 0;
  }
  unsent_.append(bytes);
  Flush();
}

void Tty::Flush() {
  while (HasUnsent()) {
    const ssize_t n = write(out_fd_, unsent_.data() + sent_, unsent_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    sent_ = unsent_.size();  // the terminal is gone: nothing will reach it
  }
}

void Tty::Drain() {
  const auto give_up = std::chrono::steady_clock::now() + kDrainLimit;
  Flush();
  while (HasUnsent()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{out_fd_, POLLOUT, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
    Flush();
  }
  unsent_.clear();
  sent_ = 0;
}

Tty::ReadResult Tty::Read(std::string& into) {
  char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return ReadResult::kData;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return ReadResult::kNothing;
  }
  return ReadResult::kHangUp;  // end of input, or the terminal has gone
}

int Tty::NextSignal() {
  signalfd_siginfo info{};
  if (read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace rivex

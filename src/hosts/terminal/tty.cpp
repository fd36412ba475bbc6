#include "hosts/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace rivex {

namespace {

// The modes Rivex changes are the user's: the terminal is asked to save them as found
// (XTSAVE) before they change, and on every way out they are set as most terminals start,
// then restored as saved (XTRESTORE), which a terminal that keeps no saved modes ignores.
constexpr std::string_view kEnterScreen =
    "\x1b[?7;25;1000;1006;1007s"  // the user's modes saved
    "\x1b[?1049h"                 // the alternate screen
    "\x1b[?25l"                   // cursor hidden
    "\x1b[?7l"                    // no autowrap: a write in the last column never scrolls
    "\x1b[?1000h"                 // presses reported, the wheel's among them (a multiplexer
                                  // keeps its wheel to itself otherwise) ...
    "\x1b[?1006h"                 // ... in the SGR form
    "\x1b[?1007h";                // the wheel as Up and Down where no press is reported
constexpr std::string_view kLeaveScreen =
    "\x1b[?2026l"  // no update left half open
    "\x1b[0m"
    "\x1b[?1000l\x1b[?1006l\x1b[?1007l\x1b[?7h\x1b[?25h"
    "\x1b[?7;25;1000;1006;1007r"  // the user's modes restored
    "\x1b[r"                      // whole-screen scrolling
    "\x1b[?1049l";
// What the terminal gets when what it had not read yet is dropped: CAN abandons a control
// sequence in progress, then the leave sequence.
constexpr std::string_view kCancelAndLeave =
    "\x18\x1b[?2026l\x1b[0m\x1b[?1000l\x1b[?1006l\x1b[?1007l\x1b[?7h\x1b[?25h"
    "\x1b[?7;25;1000;1006;1007r\x1b[r\x1b[?1049l";
static_assert(kCancelAndLeave.substr(1) == kLeaveScreen);
// The kitty keyboard protocol's "disambiguate" flag pushed onto the alternate screen's stack
// of keyboard modes, with a question whose answer says the flags now in force; and popped,
// on every way out, before the main screen comes back (each screen has its own stack).
constexpr std::string_view kPushKeyboard = "\x1b[>1u\x1b[?u";
constexpr std::string_view kPopKeyboard = "\x1b[<u";
constexpr std::string_view kCancelPopAndLeave =
    "\x18\x1b[<u\x1b[?2026l\x1b[0m\x1b[?1000l\x1b[?1006l\x1b[?1007l\x1b[?7h\x1b[?25h"
    "\x1b[?7;25;1000;1006;1007r\x1b[r\x1b[?1049l";
static_assert(kCancelPopAndLeave.substr(1, kPopKeyboard.size()) == kPopKeyboard &&
              kCancelPopAndLeave.substr(1 + kPopKeyboard.size()) == kLeaveScreen);

// How long the end waits for a terminal that takes no more output.
constexpr int kDrainLimitMs = 2000;
// On a shared, blocking descriptor one write never offers more than this, so that a
// terminal that has said it has room is not asked for much more.
constexpr std::size_t kSharedWriteChunk = 256;

// Signals whose default ends the process without a fault of ours (the real-time signals
// too): the terminal is given back and the process ends with 128 + n.
// Those a system has but POSIX does not name are taken where they are defined.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Faults: the terminal is given back and the process dies of its signal.
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

bool IsEndingSignal(int signal) {
  for (const int s : kEndingSignals) {
    if (s == signal) return true;
  }
#ifdef SIGRTMIN
  return signal >= SIGRTMIN && signal <= SIGRTMAX;
#else
  return false;
#endif
}
bool IsCrashSignal(int signal) {
  for (const int s : kCrashSignals) {
    if (s == signal) return true;
  }
  return false;
}

// What a signal handler needs to give the terminal back. A handler can reach nothing but
// process-wide state, so this one record is it; it holds only plain values, set before the
// handlers can run.
struct Restore {
  volatile sig_atomic_t raw = 0;     // the terminal is in our modes and may show our screen
  volatile sig_atomic_t ending = 0;  // the run is ending with its own status
  volatile sig_atomic_t keyboard_pushed = 0;  // the kitty keyboard flags are ours to pop
  int in_fd = -1;
  int out_fd = -1;
  termios modes{};
  // What goes out after the leave sequence (the terminal's palette as found): its bytes are
  // in place before its size says they are there.
  char after_leave[Tty::kMostAfterLeave];
  volatile sig_atomic_t after_leave_size = 0;
};
Restore g_restore;

std::int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes `left` bytes from `p` to `fd` until `give_up_ms`, with calls safe in a handler.
void WriteFromHandler(int fd, const char* p, std::size_t left, std::int64_t give_up_ms) {
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    const std::int64_t wait = give_up_ms - MonotonicMs();
    if (wait <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    poll(&out, 1, static_cast<int>(wait));
  }
}

// Gives the terminal back from a signal handler: only calls that are safe there. What the
// terminal has not read yet is dropped, so the leave sequence fits at once even when it
// has stopped reading.
void RestoreFromHandler() {
  if (!g_restore.raw) return;
  const int fd = g_restore.out_fd;
  tcflush(fd, TCOFLUSH);
  const std::string_view leave = g_restore.keyboard_pushed ? kCancelPopAndLeave : kCancelAndLeave;
  const std::int64_t give_up = MonotonicMs() + kDrainLimitMs;
  WriteFromHandler(fd, leave.data(), leave.size(), give_up);
  // Then the palette as found, in what is left of the time.
  WriteFromHandler(fd, g_restore.after_leave, static_cast<std::size_t>(g_restore.after_leave_size),
                   give_up);
  tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.modes);
  g_restore.raw = 0;
}

void OnEndingSignal(int signal) {
  if (g_restore.ending) return;
  RestoreFromHandler();
  _exit(128 + signal);
}

void OnCrashSignal(int signal) {
  RestoreFromHandler();
  // The handler was reset on entry and the signal is not held back: raised again, it ends
  // the process as it would have without us.
  raise(signal);
}

// The dispositions found, by signal number, given back when the terminal is.
struct sigaction g_saved_actions[NSIG];
stack_t g_saved_stack;
// A stack of its own for the crash handler, so that a stack overflow is answered too.
alignas(16) char g_crash_stack[64 * 1024];

void InstallHandlers() {
  stack_t stack{};
  stack.ss_sp = g_crash_stack;
  stack.ss_size = sizeof g_crash_stack;
  sigaltstack(&stack, &g_saved_stack);
  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  sigfillset(&ending.sa_mask);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  crash.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigfillset(&crash.sa_mask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int s = 1; s < NSIG; ++s) {
    const struct sigaction* action = s == SIGPIPE        ? &ignore
                                     : IsEndingSignal(s) ? &ending
                                     : IsCrashSignal(s)  ? &crash
                                                         : nullptr;
    if (action != nullptr) sigaction(s, action, &g_saved_actions[s]);
  }
}

void RestoreHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (s == SIGPIPE || IsEndingSignal(s) || IsCrashSignal(s)) {
      sigaction(s, &g_saved_actions[s], nullptr);
    }
  }
  sigaltstack(&g_saved_stack, nullptr);
}

}  // namespace

bool Tty::StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

Tty::Tty(Output output, int input_fd, int output_fd) : in_fd_(input_fd) {
  if (tcgetattr(in_fd_, &saved_modes_) != 0) {
    throw std::runtime_error("cannot read the terminal's modes");
  }
  // A descriptor of our own for output, so that making it non-blocking does not reach the
  // shell, which shares standard output's.
  const char* name = output == Output::kOwnDescriptor ? ttyname(output_fd) : nullptr;
  if (name != nullptr) {
    out_fd_ = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    own_out_fd_ = out_fd_ >= 0;
  }
  if (!own_out_fd_) out_fd_ = output_fd;
  saved_out_flags_ = fcntl(out_fd_, F_GETFL);
  g_restore.raw = 0;
  g_restore.ending = 0;
  g_restore.in_fd = in_fd_;
  g_restore.out_fd = out_fd_;
  g_restore.modes = saved_modes_;
  g_restore.after_leave_size = 0;
  InstallHandlers();
}

Tty::~Tty() {
  Leave();
  RestoreHandlers();
  if (own_out_fd_) close(out_fd_);
  // Signals that came after the last wait find the run ended and its exit status set: the
  // screen's signals, given back, drop them.
}

void Tty::SetOutputBlocking(bool blocking) {
  if (!own_out_fd_) return;  // never on a description the shell shares
  const int flags = blocking ? (saved_out_flags_ & ~O_NONBLOCK) : (saved_out_flags_ | O_NONBLOCK);
  fcntl(out_fd_, F_SETFL, flags);
}

void Tty::ApplyRawMode() {
  termios raw = saved_modes_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The suspend key keeps its meaning; interrupt and quit become keys the program reads.
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  g_restore.raw = 1;
  tcsetattr(in_fd_, TCSANOW, &raw);
}

void Tty::Enter() {
  ApplyRawMode();
  SetOutputBlocking(false);
  entered_ = true;
  Write(kEnterScreen);
  if (keys_disambiguated_) Write(kPushKeyboard);
}

void Tty::DisambiguateKeys() {
  if (keys_disambiguated_) return;
  keys_disambiguated_ = true;
  g_restore.keyboard_pushed = 1;  // before the push: a pop with nothing pushed does no harm
  if (entered_) Write(kPushKeyboard);
}

void Tty::SetAfterLeave(std::string_view bytes) {
  g_restore.after_leave_size = 0;
  const std::size_t size = std::min(bytes.size(), kMostAfterLeave);
  std::copy_n(bytes.data(), size, g_restore.after_leave);
  g_restore.after_leave_size = static_cast<sig_atomic_t>(size);
}

void Tty::BeginEnd() {
  g_restore.ending = 1;
}

void Tty::Leave(std::string_view then) {
  if (!entered_) return;
  entered_ = false;
  // The rest of a frame still queued no longer matters, and the leave sequence must not
  // wait behind it: what the terminal has not read of it is dropped, and a CAN ends
  // whatever sequence it got only part of.
  const bool cut = HasUnsent();
  if (cut) tcflush(out_fd_, TCOFLUSH);
  unsent_.clear();
  if (cut) unsent_.push_back('\x18');
  if (keys_disambiguated_) unsent_.append(kPopKeyboard);
  unsent_.append(kLeaveScreen);
  sent_ = 0;
  unsent_.append(g_restore.after_leave, static_cast<std::size_t>(g_restore.after_leave_size));
  unsent_.append(then);
  DrainForTheEnd();
  SetOutputBlocking(true);
  tcsetattr(in_fd_, TCSANOW, &saved_modes_);
  g_restore.raw = 0;
}

Tty::Size Tty::QuerySize() const {
  winsize ws{};
  Size size;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size = BoundedSize(ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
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
    std::size_t size = unsent_.size() - sent_;
    if (!own_out_fd_) {
      pollfd room{out_fd_, POLLOUT, 0};
      if (poll(&room, 1, 0) <= 0 || !(room.revents & POLLOUT)) {
        if (room.revents & (POLLERR | POLLHUP | POLLNVAL)) sent_ = unsent_.size();
        return;
      }
      size = std::min(size, kSharedWriteChunk);
    }
    const ssize_t n = write(out_fd_, unsent_.data() + sent_, size);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    sent_ = unsent_.size();  // the terminal is gone: nothing will reach it
  }
}

void Tty::DrainForTheEnd() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainLimitMs);
  Flush();
  while (HasUnsent()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{out_fd_, POLLOUT, 0};
    poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
    Flush();
  }
  if (HasUnsent()) {
    // The terminal has stopped reading. It gets nothing more of the screen, but the leave
    // sequence is waiting for it when it reads again.
    tcflush(out_fd_, TCOFLUSH);
    const std::string_view leave = keys_disambiguated_ ? kCancelPopAndLeave : kCancelAndLeave;
    std::string last(leave);
    last.append(g_restore.after_leave, static_cast<std::size_t>(g_restore.after_leave_size));
    [[maybe_unused]] const ssize_t n = write(out_fd_, last.data(), last.size());
  }
  unsent_.clear();
  sent_ = 0;
}

Tty::ReadResult Tty::Read(std::string& into) {
  char buffer[256];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return ReadResult::kData;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return ReadResult::kNothing;
  }
  return ReadResult::kHangUp;  // end of input, or the terminal has gone
}

}  // namespace rivex

/*
 * Provides two builds of the same functions, one for Linux and one for other POSIX hosts. On Linux
 * the three screen signals stay blocked and are read from a signalfd; in the other form a handler
 * writes each one as a byte into a pipe, and Next reads either source without waiting. The
 * constructor saves the signal mask, and the destructor restores it as its last step. The handler
 * reaches the pipe through a file-level variable, so the POSIX form serves one ScreenSignals at a
 * time.
 */
#include "hosts/terminal/system_seam.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <stdexcept>

#if defined(__linux__) && !RIVEX_POSIX_HOST
#define RIVEX_LINUX_HOST 1
#include <sys/prctl.h>
#include <sys/signalfd.h>
#else
#include <sys/select.h>
#endif

namespace rivex {

namespace {

sigset_t TheScreenSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&set, s);
  return set;
}

// Splits microseconds into seconds and nanoseconds: 1500000 becomes 1 s and 500000000 ns. Callers
// raise negative values to 0 first, since a negative tv_nsec is invalid.
timespec Timespec(std::int64_t us) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(us / 1000000);
  t.tv_nsec = static_cast<long>(us % 1000000) * 1000;
  return t;
}

#ifndef RIVEX_LINUX_HOST
// Where the handler writes the signals it is given; set before it is installed.
volatile sig_atomic_t g_signal_pipe = -1;

// Runs in signal context, so it calls only write, which is async-signal-safe. A full pipe drops
// the byte instead of blocking, and errno is put back for the code that was interrupted.
void OnScreenSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_signal_pipe, &byte, 1);
  errno = saved;
}

// Entry i is the action kScreenSignals[i] had before, so both arrays and the loops over them must
// keep the same length and order.
struct sigaction g_saved_actions[3];
constexpr int kScreenSignals[3] = {SIGWINCH, SIGCONT, SIGTSTP};

struct sigaction ScreenSignalAction() {
  struct sigaction action {};
  action.sa_handler = OnScreenSignal;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  return action;
}
#endif

}  // namespace

#ifdef RIVEX_LINUX_HOST

ScreenSignals::ScreenSignals() {
  const sigset_t signals = TheScreenSignals();
  // Blocking comes before signalfd: an unblocked signal would be delivered in the ordinary way and
  // not wait for the descriptor.
  sigprocmask(SIG_BLOCK, &signals, &saved_mask_);
  fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    throw std::runtime_error("cannot take over the terminal's signals");
  }
}

ScreenSignals::~ScreenSignals() {
  // Unblocked, the signals still pending would act on the process by their default action.
  while (Next() != 0) {
  }
  close(fd_);
  sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

int ScreenSignals::Next() {
  signalfd_siginfo info{};
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

bool ScreenSignals::StopAsAsked() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // The stop signal's own default action decides; it is held back only for this moment.
  raise(SIGTSTP);
  // The raised stop is pending until this unblock, so the process stops here and goes on from here
  // once continued.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigset_t pending;
  sigpending(&pending);
  // SIGCONT is blocked, so the one that ended the stop is still pending; sigpending only looks,
  // and leaves it for Next to read.
  return sigismember(&pending, SIGCONT) == 1;
}

int WaitForDescriptors(pollfd* fds, int count, std::int64_t timeout_us) {
  const timespec timeout = Timespec(std::max<std::int64_t>(0, timeout_us));
  return ppoll(fds, static_cast<nfds_t>(count), timeout_us < 0 ? nullptr : &timeout, nullptr);
}

void AskForExactWaits() {
  // Not the usual 50 us added to each wait.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

#else  // the POSIX form

ScreenSignals::ScreenSignals() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("cannot take over the terminal's signals");
  // Neither end may block: Next has to return on an empty pipe, and the handler must not hang on a
  // full one.
  for (const int end : ends) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  fd_ = ends[0];
  write_fd_ = ends[1];
  g_signal_pipe = write_fd_;
  const struct sigaction action = ScreenSignalAction();
  for (int i = 0; i < 3; ++i) sigaction(kScreenSignals[i], &action, &g_saved_actions[i]);
  // Held back by no one: the handler is how they come.
  const sigset_t signals = TheScreenSignals();
  sigprocmask(SIG_UNBLOCK, &signals, &saved_mask_);
}

ScreenSignals::~ScreenSignals() {
  const sigset_t signals = TheScreenSignals();
  // Blocked before the pipe closes, so that the handler cannot write to a closed or reused
  // descriptor.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  for (int i = 0; i < 3; ++i) sigaction(kScreenSignals[i], &g_saved_actions[i], nullptr);
  g_signal_pipe = -1;
  close(fd_);
  close(write_fd_);
  sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

int ScreenSignals::Next() {
  unsigned char byte = 0;
  return read(fd_, &byte, 1) == 1 ? byte : 0;
}

bool ScreenSignals::StopAsAsked() {
  sigset_t both, stop, before;
  sigemptyset(&both);
  sigaddset(&both, SIGTSTP);
  sigaddset(&both, SIGCONT);
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // The stop signal's own default action decides, for this moment; the continue that ends
  // the stop is held back until the handler is back.
  sigprocmask(SIG_BLOCK, &both, &before);
  struct sigaction by_default {
  }, ours{};
  by_default.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &by_default, &ours);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  sigset_t pending;
  sigpending(&pending);
  // Checked before the mask is restored, because restoring it delivers the continue, which is then
  // no longer pending.
  const bool continued = sigismember(&pending, SIGCONT) == 1;
  sigprocmask(SIG_SETMASK, &before, nullptr);  // the continue goes through the handler
  return continued;
}

int WaitForDescriptors(pollfd* fds, int count, std::int64_t timeout_us) {
  fd_set in, out;
  FD_ZERO(&in);
  FD_ZERO(&out);
  int top = -1;
  for (int i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    // An fd_set holds only descriptors below FD_SETSIZE; setting a larger one would write outside
    // it.
    if (fds[i].fd >= FD_SETSIZE) {
      errno = EINVAL;
      return -1;
    }
    if (fds[i].events & POLLIN) FD_SET(fds[i].fd, &in);
    if (fds[i].events & POLLOUT) FD_SET(fds[i].fd, &out);
    top = std::max(top, fds[i].fd);
  }
  const timespec timeout = Timespec(std::max<std::int64_t>(0, timeout_us));
  // With no descriptor to watch, top stays -1 and the call is a plain sleep for the timeout.
  const int n = pselect(top + 1, &in, &out, nullptr, timeout_us < 0 ? nullptr : &timeout, nullptr);
  if (n <= 0) return n;
  // Entries are counted afresh because pselect counts a descriptor once per set: one ready to both
  // read and write makes n 2, but is one ready entry to poll.
  int ready = 0;
  for (int i = 0; i < count; ++i) {
    if (fds[i].fd < 0) continue;
    if (FD_ISSET(fds[i].fd, &in)) fds[i].revents |= POLLIN;
    if (FD_ISSET(fds[i].fd, &out)) fds[i].revents |= POLLOUT;
    if (fds[i].revents != 0) ++ready;
  }
  return ready;
}

void AskForExactWaits() {}

#endif

HostClock& HostClock::System() {
  class SystemClock final : public HostClock {
   public:
    std::int64_t NowUs() override {
      return std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    }
    int Wait(pollfd* fds, int count, std::int64_t timeout_us) override {
      return WaitForDescriptors(fds, count, timeout_us);
    }
  };
  static SystemClock clock;
  return clock;
}

}  // namespace rivex

// The one place where the terminal host meets calls that POSIX does not have. On Linux:
// signalfd for the screen's signals, ppoll for waits finer than a millisecond, and the
// timer slack. Elsewhere, and on Linux when built with RIVEX_POSIX_HOST, their POSIX forms:
// a pipe that a handler writes each signal to, pselect, and nothing.
#pragma once

#include <poll.h>
#include <signal.h>

#include <cstdint>

namespace rivex {

// The signals that change only what the screen should look like (a resize, a stop, a
// continue), read from a descriptor, so that none interrupts the program halfway.
class ScreenSignals {
 public:
  // Takes them over; throws when it cannot.
  ScreenSignals();
  // Gives them back; those that came after the last look are dropped, for the run has
  // ended (acted on, a stop would stop the process on its way out).
  ~ScreenSignals();
  ScreenSignals(const ScreenSignals&) = delete;
  ScreenSignals& operator=(const ScreenSignals&) = delete;

  // Readable while a signal waits to be read.
  int fd() const { return fd_; }
  // The next signal that arrived, or 0.
  int Next();

  // Stops the process as the suspend key asks, unless its process group is orphaned (no
  // job control shell is there to continue it): then, as the kernel does for such a group,
  // the stop is ignored. Returns whether a continue is on its way; it is read as SIGCONT.
  static bool StopAsAsked();

 private:
  int fd_ = -1;
  int write_fd_ = -1;  // the pipe's other end, where the signals come through one
  sigset_t saved_mask_{};
};

// Waits until one of `fds` is ready or `timeout_us` has passed (negative: no limit), to the
// microsecond; as poll, the number ready, 0 at the time, -1 when a signal came first.
int WaitForDescriptors(pollfd* fds, int count, std::int64_t timeout_us);

// The host's clock and its one way of waiting for descriptors: the system's, or a test's that
// moves its clock only as the host waits, so that every time the host decides by is exact.
class HostClock {
 public:
  virtual ~HostClock() = default;
  // Microseconds from some moment, never going back.
  virtual std::int64_t NowUs() = 0;
  // As WaitForDescriptors, the time passing on this clock.
  virtual int Wait(pollfd* fds, int count, std::int64_t timeout_us) = 0;

  // The steady clock and WaitForDescriptors.
  static HostClock& System();
};

// Asks the kernel not to lengthen the process's timed waits by its usual slack, where it
// can be asked: the machine's waits are exact, and some are microseconds long.
void AskForExactWaits();

}  // namespace rivex

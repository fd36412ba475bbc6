// A child process whose terminal is a pseudo-terminal of its own: what the child writes to
// its terminal the test reads, what the test types the child reads; the test resizes the
// terminal, signals the child and learns how it ended. Every test that runs something on a
// terminal of its own starts it here (the terminal host in a child, build/rivex, a tmux
// client), and reads it in its own way.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rivex::testing {

class PtyChild {
 public:
  // Runs `body` in the child on a terminal of `columns` x `rows`: what it returns is the
  // child's exit status, 99 when it throws. A body that starts a program does not return.
  PtyChild(int columns, int rows, const std::function<int()>& body) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      int status = 99;
      try {
        status = body();
      } catch (...) {
      }
      _exit(status);
    }
  }
  // A child that has not ended is killed.
  ~PtyChild() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The test's end of the terminal; -1 once hung up.
  int master() const { return master_; }

  // Appends to `output` what the child writes within `timeout_ms`; false when nothing came.
  bool ReadSome(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (master_ < 0 || poll(&fd, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Whether all of `bytes` went to the child's terminal.
  bool Type(std::string_view bytes) {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void Resize(int columns, int rows) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int s) { kill(pid_, s); }
  // Closes the test's end: for the child, its terminal has gone.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // How the child ended (its exit status, or 1000 + n for a death by signal n), once it has;
  // without waiting, or waiting for it when `wait`.
  std::optional<int> Ended(bool wait = false) {
    int status = 0;
    if (!status_ && waitpid(pid_, &status, wait ? 0 : WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    return status_;
  }

  std::string output;  // everything read from the child's terminal

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::optional<int> status_;
};

}  // namespace rivex::testing

// The terminal host in the test's own process, on a clock of the test's: its input is a pty
// (for the modes it sets), its output a pipe the test reads. The clock moves only as the host
// waits, to the end of its wait or to the moment the script types something, so every time
// the host decides by (the present interval, the pacing's hold and time limit, the Esc
// timeout, the key's phase) can be checked exactly, with no child process and no sleep.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/system_seam.h"
#include "hosts/terminal/terminal_host.h"

namespace rivex::testing {

class ScriptedTerminal : public HostClock {
 public:
  ScriptedTerminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0 || pipe(out_) != 0) {
      throw std::runtime_error("no pty or pipe for the scripted terminal");
    }
    fcntl(out_[0], F_SETFL, fcntl(out_[0], F_GETFL) | O_NONBLOCK);
  }
  ~ScriptedTerminal() override {
    for (const int fd : {master_, slave_, out_[0], out_[1]}) close(fd);
  }
  ScriptedTerminal(const ScriptedTerminal&) = delete;
  ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

  TerminalLink link() { return {slave_, out_[1], this}; }

  // The user (or the terminal) sends `bytes` at `at_us` on the clock.
  void TypeAt(std::int64_t at_us, std::string bytes) {
    const auto after = std::upper_bound(
        typed_.begin(), typed_.end(), at_us,
        [](std::int64_t at, const Typed& t) { return at < t.at_us; });
    typed_.insert(after, Typed{at_us, std::move(bytes)});
  }
  // From now on each device attributes question is answered `after_us` after it went out.
  void AnswerDeviceAttributes(std::int64_t after_us, std::string answer = "\x1b[?62;22c") {
    Drain();
    answer_after_us_ = after_us;
    answer_ = std::move(answer);
    questions_from_ = output_.size();
  }
  // Time the program spends elsewhere, not waiting.
  void Advance(std::int64_t us) {
    Drain();
    now_us_ += us;
  }

  // All the host has written so far.
  const std::string& output() {
    Drain();
    return output_;
  }
  // When each frame's synchronized update began.
  const std::vector<std::int64_t>& updates_at() {
    Drain();
    return updates_at_;
  }
  std::int64_t NowUs() override { return now_us_; }

  int Wait(pollfd* fds, int count, std::int64_t timeout_us) override {
    Drain();
    const bool typed =
        !typed_.empty() && (timeout_us < 0 || typed_.front().at_us <= now_us_ + timeout_us);
    if (!typed) {
      if (timeout_us < 0) throw std::logic_error("the host waits for ever and nothing comes");
      // A look takes a moment, as on a real clock: a host that looks until a time gets there.
      now_us_ += std::max<std::int64_t>(timeout_us, kLookUs);
      return WaitForDescriptors(fds, count, 0);
    }
    now_us_ = std::max(now_us_, typed_.front().at_us);
    // Everything due at this moment, in one write: the host reads it as one.
    std::string bytes;
    while (!typed_.empty() && typed_.front().at_us <= now_us_) {
      bytes += typed_.front().bytes;
      typed_.erase(typed_.begin());
    }
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The pty hands the bytes on a moment later: that moment takes no time on this clock.
    pollfd input{slave_, POLLIN, 0};
    EXPECT_EQ(poll(&input, 1, 5000), 1) << "the pty did not pass the bytes on";
    return WaitForDescriptors(fds, count, 0);
  }

 private:
  struct Typed {
    std::int64_t at_us;
    std::string bytes;
  };

  // Takes in what the host wrote, at the time it wrote it (the clock has not moved since).
  void Drain() {
    const std::size_t before = output_.size();
    char buf[4096];
    for (ssize_t n; (n = read(out_[0], buf, sizeof buf)) > 0;) {
      output_.append(buf, static_cast<std::size_t>(n));
    }
    if (output_.size() == before) return;
    constexpr std::string_view kUpdate = "\x1b[?2026h";
    const std::size_t from = before + 1 >= kUpdate.size() ? before + 1 - kUpdate.size() : 0;
    for (std::size_t at = output_.find(kUpdate, from); at != std::string::npos;
         at = output_.find(kUpdate, at + 1)) {
      updates_at_.push_back(now_us_);
    }
    if (answer_after_us_ < 0) return;
    for (std::size_t at = output_.find("\x1b[c", questions_from_); at != std::string::npos;
         at = output_.find("\x1b[c", questions_from_)) {
      questions_from_ = at + 3;
      TypeAt(now_us_ + answer_after_us_, answer_);
    }
  }

  static constexpr std::int64_t kLookUs = 1;

  int master_ = -1, slave_ = -1;
  int out_[2] = {-1, -1};
  std::int64_t now_us_ = 0;
  std::vector<Typed> typed_;  // in the order of their times
  std::string output_;
  std::vector<std::int64_t> updates_at_;
  std::int64_t answer_after_us_ = -1;  // negative: questions are left unanswered
  std::string answer_;
  std::size_t questions_from_ = 0;
};

}  // namespace rivex::testing

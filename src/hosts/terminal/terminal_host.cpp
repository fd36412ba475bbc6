#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "hosts/render/cp437.h"

namespace rivex {

namespace {

termios saved_termios;

void WriteAll(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string Sgr(const Rgb& fg, const Rgb& bg, bool blink) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\x1b[0;%s38;2;%d;%d;%d;48;2;%d;%d;%dm", blink ? "5;" : "", fg.r,
                fg.g, fg.b, bg.r, bg.g, bg.b);
  return buf;
}

}  // namespace

TerminalHost::TerminalHost() : start_(std::chrono::steady_clock::now()) {
  tcgetattr(STDIN_FILENO, &saved_termios);
  termios raw = saved_termios;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  raw_ = true;
  WriteAll("\x1b[?1049h\x1b[?25l\x1b[2J");
}

TerminalHost::~TerminalHost() {
  Restore();
}

void TerminalHost::Restore() {
  if (!raw_) return;
  raw_ = false;
  WriteAll("\x1b[0m\x1b[?25h\x1b[?1049l");
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

std::int64_t TerminalHost::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void TerminalHost::ReadInput(KeySink& keys, int timeout_ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char buf[64];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) return;
  pending_input_.append(buf, static_cast<std::size_t>(n));
  // A lone Esc is one that no sequence follows within a short time.
  if (pending_input_ == "\x1b") {
    pollfd more{STDIN_FILENO, POLLIN, 0};
    if (poll(&more, 1, 25) > 0) {
      const ssize_t m = read(STDIN_FILENO, buf, sizeof buf);
      if (m > 0) pending_input_.append(buf, static_cast<std::size_t>(m));
    }
  }
  std::size_t i = 0;
  const std::string& in = pending_input_;
  while (i < in.size()) {
    if (in[i] == '\x1b' && i + 2 < in.size() && (in[i + 1] == '[' || in[i + 1] == 'O')) {
      std::size_t j = i + 2;
      while (j < in.size() && !(in[j] >= 0x40 && in[j] <= 0x7E)) ++j;
      if (j == in.size()) break;
      const std::string body = in.substr(i + 2, j - i - 2);
      const char final = in[j];
      int scan = 0;
      if (final == 'A') scan = 72;
      if (final == 'B') scan = 80;
      if (final == 'C') scan = 77;
      if (final == 'D') scan = 75;
      if (final == '~' && body == "5") scan = 73;
      if (final == '~' && body == "6") scan = 81;
      if (scan != 0) {
        keys.PushKey(0);
        keys.PushKey(static_cast<std::uint8_t>(scan));
      }
      i = j + 1;
      continue;
    }
    char c = in[i++];
    if (c == '\n') c = '\r';
    if (c == 0x7F) c = 8;
    keys.PushKey(static_cast<std::uint8_t>(c));
  }
  pending_input_.erase(0, i);
}

void TerminalHost::Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) {
  for (;;) {
    const std::int64_t now = NowUs();
    const std::int64_t left = until_us == kForever ? -1 : until_us - now;
    if (left <= 0 && until_us != kForever) {
      ReadInput(keys, 0);
      return;
    }
    const int timeout = left < 0 ? -1 : static_cast<int>((left + 999) / 1000);
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, timeout) > 0) {
      ReadInput(keys, 0);
      if (wake_on_key) return;
    }
  }
}

void TerminalHost::Draw(const Frame& frame) {
  std::string out = "\x1b[?2026h\x1b[H";
  if (frame.mode == 0x13) {
    // Two picture rows to a character cell, every fourth column.
    for (int row = 0; row < 25; ++row) {
      out += "\x1b[" + std::to_string(row + 1) + ";1H";
      for (int col = 0; col < 80; ++col) {
        const int x = col * 4, y = row * 8;
        const Rgb top = DacColour(frame.dac, frame.pixels[y * 320 + x]);
        const Rgb bottom = DacColour(frame.dac, frame.pixels[(y + 4) * 320 + x]);
        out += Sgr(top, bottom, false) + "\xe2\x96\x80";
      }
    }
  } else {
    for (int row = 0; row < 25; ++row) {
      out += "\x1b[" + std::to_string(row + 1) + ";1H";
      for (int col = 0; col < 80; ++col) {
        const std::uint8_t ch = frame.text[2 * (row * 80 + col)];
        const std::uint8_t attr = frame.text[2 * (row * 80 + col) + 1];
        out += Sgr(TextColour(frame.dac, frame.attribute_registers, attr & 15),
                   TextColour(frame.dac, frame.attribute_registers, (attr >> 4) & 7),
                   (attr & 0x80) != 0);
        out += Cp437Utf8()[ch];
      }
    }
  }
  out += "\x1b[0m";
  if (frame.cursor_visible && frame.mode != 0x13) {
    out += "\x1b[" + std::to_string(frame.cursor_row + 1) + ";" +
           std::to_string(frame.cursor_column + 1) + "H\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  out += "\x1b[?2026l";
  WriteAll(out);
}

void TerminalHost::Present(const Frame& frame) {
  Draw(frame);
}

void TerminalHost::Tone(int hz) {
  if (hz > 0) WriteAll("\a");
}

void TerminalHost::Finish(const Frame& frame, int /*status*/) {
  Restore();
  // The last screen stays on the main screen.
  std::string out;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const std::uint8_t ch = frame.text[2 * (row * 80 + col)];
      const std::uint8_t attr = frame.text[2 * (row * 80 + col) + 1];
      out += Sgr(TextColour(frame.dac, frame.attribute_registers, attr & 15),
                 TextColour(frame.dac, frame.attribute_registers, (attr >> 4) & 7), false);
      out += Cp437Utf8()[ch];
    }
    out += "\x1b[0m\r\n";
  }
  WriteAll(out);
}

}  // namespace rivex

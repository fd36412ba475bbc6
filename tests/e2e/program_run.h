// Whole-program runs for tests: a fixture folder to run in, and the program over a
// machine over a headless host, with the screen kept at every key it waits for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "hosts/headless/headless_host.h"
#include "support/temp_dir.h"

namespace rivex::testing {

// A fresh folder made the current directory for the life of the object, with issue
// files written into it line by line.
class FixtureDir : public TempDir {
 public:
  // Writes the lines, each ended by CR LF.
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    Write(name, content);
  }
};

// A headless host that keeps the screen as it stood each time the program waited for a
// scripted key: screens[i] is what the user saw when pressing the i-th key.
class KeyScreenHost : public HeadlessHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever && wake_on_key && last) {
      screens.push_back(*last);
      if (on_key_wait) on_key_wait(screens.size() - 1);
    }
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  std::vector<FrameCopy> screens;
  // Called with the index of the screen just kept, before the key is delivered.
  std::function<void(std::size_t)> on_key_wait;
};

// The whole program over a fresh machine. Run() ends when the program ends (the exit
// code) or when the program waits for a key after the script has run out (nullopt).
struct ProgramRun {
  KeyScreenHost host;
  Machine machine{host};
  Program program{machine};

  std::optional<int> Run() {
    try {
      return program.Run();
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }
  // The screen at the last key the program waited for.
  const FrameCopy& Last() const { return host.screens.back(); }
  // The screen as it stands now, after the program has ended.
  FrameCopy Now() { return FrameCopy(machine.CurrentFrame()); }

  // Puts a mark over a cell before every key is delivered, after its screen was kept: the
  // next screen still shows it only when nothing was drawn over that cell in between.
  static constexpr std::uint8_t kMark = '#';
  void MarkBeforeEveryKey(int column, int row) {
    host.on_key_wait = [this, column, row](std::size_t) {
      machine.memory.Poke(addr::kColourText + 2u * ((row - 1) * kScreenColumns + column - 1),
                          kMark);
    };
  }
};

// Whether a moment is the end of a vertical retrace: the signal was on just before.
inline bool AtRetraceEnd(std::int64_t time_us) {
  return (Vga::StatusAt(time_us) & Vga::kStatusRetrace) == 0 &&
         (Vga::StatusAt(time_us - 1) & Vga::kStatusRetrace) != 0;
}

// Text and attributes of a screen row, for compact checks.
inline std::string RowText(const FrameCopy& screen, int row, int from = 1, int to = 80) {
  return screen.Row(row, from, to);
}
// A row's text with its trailing blanks taken off.
inline std::string RowTrimmed(const FrameCopy& screen, int row) {
  std::string s = screen.Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline constexpr std::string_view kUp = HeadlessHost::kUp;
inline constexpr std::string_view kDown = HeadlessHost::kDown;
inline constexpr std::string_view kPageUp = HeadlessHost::kPageUp;
inline constexpr std::string_view kPageDown = HeadlessHost::kPageDown;
inline constexpr std::string_view kEnter = HeadlessHost::kEnter;
inline constexpr std::string_view kEsc = HeadlessHost::kEsc;

}  // namespace rivex::testing

// The batched path of the interpreter against the character-at-a-time path: the same
// seeded random streams, cut into the same write calls, go to two machines set up alike,
// one with every character handed to InterpretChar alone; after every call the two must
// agree on all text memory, the cursor, ConsoleAttr, the interpreter's state and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace rivex::test {
namespace {

class Stream {
 public:
  explicit Stream(std::uint32_t seed) : random_(seed) {}

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool OneIn(int n) { return Pick(1, n) == 1; }

  // A stream of text, control characters and sequences, as art and as garbage.
  std::string Bytes() {
    std::string s;
    const int pieces = Pick(1, 40);
    for (int k = 0; k < pieces; ++k) AddPiece(s);
    return s;
  }

  // The stream cut into calls of random length: write and write-line calls on AnsiOut,
  // and now and then a longer stretch handed to the interpreter straight, as no device
  // run of 128 can hold a sequence of 255 parameter characters.
  enum class Way { kWrite, kWriteLine, kInterpret };
  struct Call {
    std::string bytes;
    Way way = Way::kWrite;
  };
  std::vector<Call> Calls(const std::string& bytes) {
    std::vector<Call> calls;
    for (std::size_t at = 0; at < bytes.size();) {
      const Way way = OneIn(5) ? Way::kWriteLine : OneIn(5) ? Way::kInterpret : Way::kWrite;
      const int longest = way == Way::kInterpret ? 600 : 300;
      const std::size_t n = OneIn(4) ? Pick(1, 4) : Pick(1, longest);
      calls.push_back({bytes.substr(at, n), way});
      at += n;
    }
    if (calls.empty() || OneIn(8)) calls.push_back({"", Way::kWriteLine});
    return calls;
  }

 private:
  void AddPiece(std::string& s) {
    switch (Pick(0, 9)) {
      case 0:
      case 1:
      case 2:
        AddText(s);
        break;
      case 3:
        AddControl(s);
        break;
      case 4:
      case 5:
      case 6:
        AddSequence(s);
        break;
      case 7:
        AddArtSequence(s);
        break;
      case 8:
        s += "\r\n";
        break;
      default:  // ESC before anything at all
        s += '\x1b';
        s += static_cast<char>(Pick(0, 255));
        break;
    }
  }

  void AddText(std::string& s) {
    const int n = OneIn(6) ? Pick(60, 200) : Pick(1, 16);
    const bool high = OneIn(3);
    for (int k = 0; k < n; ++k) s += static_cast<char>(high ? Pick(32, 255) : Pick('A', 'z'));
  }

  void AddControl(std::string& s) {
    static constexpr char kControls[] = {'\r', '\n', '\b', '\t', '\x0c', '\0', '\x1b', '\x1f'};
    if (OneIn(40)) {
      s += '\a';  // a bell costs 100 ms of virtual time
    } else if (OneIn(3)) {
      s += static_cast<char>(Pick(0, 31));
    } else {
      s += kControls[Pick(0, sizeof kControls - 1)];
    }
  }

  std::string Number() {
    switch (Pick(0, 9)) {
      case 0:
        return "";
      case 1: {
        static const char* const kBig[] = {"255",        "256",          "258",
                                           "300",        "32767",        "65535",
                                           "65537",      "2147483647",   "2147483648",
                                           "4294967297", "000000000007", "18446744073709551617"};
        return kBig[Pick(0, static_cast<int>(std::size(kBig)) - 1)];
      }
      case 2:
        return std::to_string(Pick(0, 99));
      default:
        return std::to_string(Pick(0, 50));
    }
  }

  void AddSequence(std::string& s) {
    s += "\x1b[";
    if (OneIn(30)) {
      // Around the limit of 255 parameter characters.
      const int length = OneIn(2) ? Pick(254, 257) : Pick(200, 300);
      s += std::string(static_cast<std::size_t>(length), OneIn(2) ? '1' : ';');
    } else {
      const int numbers = Pick(0, 4);
      for (int k = 0; k < numbers; ++k) {
        if (k > 0 || OneIn(8)) s += ';';
        s += Number();
      }
      if (OneIn(8)) s += ';';
    }
    static constexpr char kFinals[] = "ABCDFHJKmsu";
    if (OneIn(6)) {
      s += static_cast<char>(Pick(0, 255));  // a stray character, a control, an ESC, "["
    } else {
      s += kFinals[Pick(0, sizeof kFinals - 2)];
    }
  }

  // The sequences title art is made of.
  void AddArtSequence(std::string& s) {
    switch (Pick(0, 6)) {
      case 0:
        s += "\x1b[2J";
        break;
      case 1:
        s += "\x1b[" + std::to_string(Pick(1, 25)) + ";" + std::to_string(Pick(1, 80)) + "H";
        break;
      case 2:
        s += "\x1b[" + std::to_string(Pick(1, 68)) + "C";
        break;
      case 3:
        s += OneIn(2) ? "\x1b[s" : "\x1b[u";
        break;
      case 4:
        s += "\x1b[" + std::to_string(Pick(0, 1)) + ";" + std::to_string(Pick(30, 37)) + ";" +
             std::to_string(Pick(40, 47)) + "m";
        break;
      case 5:
        s += OneIn(2) ? "\x1b[K" : "\x1b[A";
        break;
      default:
        s += "\x1b[255D";
        break;
    }
  }

  std::mt19937 random_;
};

// Sets both machines up alike for one stream: mode, screen contents, window, attributes,
// cursor, adapter flags and the interpreter's state.
void SetUpAlike(Stream& random, Driver& a, Driver& b) {
  const std::uint8_t mode = random.OneIn(4) ? 7 : 3;
  const bool direct = !random.OneIn(4);
  const bool snow_safe = direct && random.OneIn(12);
  const bool odd_width = random.OneIn(20);
  const std::uint16_t columns = random.OneIn(2) ? 40 : 100;
  int left = 1, top = 1, right = 80, bottom = 25;
  if (!random.OneIn(3)) {
    left = random.Pick(1, 80);
    right = random.OneIn(3) ? left : random.Pick(left, 80);
    top = random.Pick(1, 25);
    bottom = random.OneIn(4) ? top : random.Pick(top, 25);
  }
  const auto attr = static_cast<std::uint8_t>(random.Pick(0, 255));
  const auto normal = static_cast<std::uint8_t>(random.Pick(0, 127));
  // Mostly inside the window; now and then anywhere on the screen, or off it.
  int column = random.Pick(left - 1, right - 1);
  int row = random.Pick(top - 1, bottom - 1);
  if (random.OneIn(5)) {
    column = random.Pick(0, 79);
    row = random.Pick(0, 24);
  } else if (random.OneIn(30)) {
    column = random.Pick(0, 255);
    row = random.Pick(0, 40);
  }
  std::vector<std::uint8_t> screen(2 * kTextScreenBytes);
  for (auto& byte : screen) byte = static_cast<std::uint8_t>(random.Pick(0, 255));
  const bool ansi_enabled = !random.OneIn(10);
  const std::uint8_t prev_char = random.OneIn(6) ? 27 : 0;
  const bool saved = random.OneIn(3);
  const auto saved_col = static_cast<std::uint16_t>(random.Pick(0, 90));
  const auto saved_row = static_cast<std::uint16_t>(random.Pick(0, 30));

  for (Driver* d : {&a, &b}) {
    Machine& m = d->machine;
    m.bios.SetMode(mode);
    std::memcpy(m.memory.At(addr::kColourText), screen.data(), kTextScreenBytes);
    std::memcpy(m.memory.At(addr::kMonoText), screen.data() + kTextScreenBytes, kTextScreenBytes);
    if (odd_width) m.memory.Poke16(addr::kBiosColumns, columns);
    m.console.SetWindow(left, top, right, bottom);
    m.console.ConsoleAttr = attr;
    m.console.NormalAttr = normal;
    m.console.VideoDirect = direct;
    m.console.SnowSafe = snow_safe;
    m.bios.SetCursorPosition(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    d->host.tones.clear();
    Interpreter& in = d->ansi.interpreter;
    d->ansi.AnsiEnabled = ansi_enabled;
    in.InSequence = false;
    in.ParamText.Clear();
    in.PrevChar = prev_char;
    in.SavedCol = saved ? saved_col : 0;
    in.SavedRow = saved ? saved_row : 0;
  }
}

// The first thing the two machines disagree on, or nothing.
std::string Difference(Driver& batched, Driver& single) {
  const Memory& mb = batched.machine.memory;
  const Memory& ms = single.machine.memory;
  const auto differs = [&](std::uint32_t from, std::uint32_t size) -> std::string {
    if (std::memcmp(mb.At(from), ms.At(from), size) == 0) return "";
    std::uint32_t at = from;
    while (mb.Peek(at) == ms.Peek(at)) ++at;
    std::ostringstream out;
    out << "memory at " << std::hex << at << ": " << int{mb.Peek(at)} << " batched, "
        << int{ms.Peek(at)} << " one at a time";
    return out.str();
  };
  if (auto d = differs(0x400, 0x100); !d.empty()) return d;  // the BIOS data area: the cursor
  if (auto d = differs(addr::kMonoText, 0x10000); !d.empty()) return d;  // both text pages
  const Console& cb = batched.machine.console;
  const Console& cs = single.machine.console;
  if (cb.ConsoleAttr != cs.ConsoleAttr) return "ConsoleAttr";
  if (cb.WindowCol() != cs.WindowCol() || cb.WindowRow() != cs.WindowRow()) {
    return "the window cursor";
  }
  const Interpreter& ib = batched.ansi.interpreter;
  const Interpreter& is = single.ansi.interpreter;
  if (ib.InSequence != is.InSequence) return "InSequence";
  if (ib.ParamText.view() != is.ParamText.view()) {
    return "ParamText \"" + ib.ParamText.str() + "\" against \"" + is.ParamText.str() + "\"";
  }
  if (ib.PrevChar != is.PrevChar) return "PrevChar";
  if (ib.SavedCol != is.SavedCol || ib.SavedRow != is.SavedRow) return "the saved position";
  if (batched.ansi.AnsiOut.buffer_pos != single.ansi.AnsiOut.buffer_pos) return "buffer_pos";
  HeadlessHost& hb = batched.host;
  HeadlessHost& hs = single.host;
  if (hb.NowUs() != hs.NowUs()) return "the clock";
  if (hb.presents != hs.presents) return "the frames presented";
  if (hb.tones != hs.tones) return "the tones";
  if (batched.machine.interrupts_enabled() != single.machine.interrupts_enabled()) {
    return "the interrupt flag";
  }
  return "";
}

std::string Printable(const std::string& bytes) {
  std::ostringstream out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && u != '\\') {
      out << c;
    } else {
      out << "\\x" << std::hex << int{u} << std::dec;
    }
  }
  return out.str();
}

// The video BIOS requests one write call made. Straight to text memory the batched path
// asks for the cursor and moves it less often than once a character, by design, so only
// the other requests count there; through the BIOS every request counts, in order.
struct RequestLog {
  void Watch(Driver& d) {
    d.machine.bios.on_request = [this](std::uint8_t ah) { requests.push_back(ah); };
  }
  std::vector<std::uint8_t> Counted(bool video_direct) const {
    std::vector<std::uint8_t> counted = requests;
    if (video_direct) std::erase_if(counted, [](std::uint8_t ah) { return ah == 2 || ah == 3; });
    return counted;
  }
  std::vector<std::uint8_t> requests;
};

// While SnowSafe is on, a store made in the display's blank waits for its end, and one
// made while it draws does not: each call starts somewhere in the blank of a frame, so a
// store that does not wait shows on the clock.
void IntoTheBlank(Driver& d, int into_us) {
  const std::int64_t frame = Machine::FrameAt(d.host.NowUs()) + 1;
  d.host.Wait(Machine::FrameStartUs(frame) + into_us, false, d.machine.keyboard);
}

TEST(BatchedRuns, LeaveWhatCharacterAtATimeLeavesAfterEveryCall) {
  constexpr int kStreams = 3000;
  Driver batched, single;
  single.ansi.interpreter.char_at_a_time = true;
  RequestLog batched_log, single_log;
  batched_log.Watch(batched);
  single_log.Watch(single);
  for (int n = 0; n < kStreams; ++n) {
    Stream random(0xA5C0u + static_cast<std::uint32_t>(n));
    SetUpAlike(random, batched, single);
    const bool video_direct = batched.machine.console.VideoDirect;
    const bool snow_safe = batched.machine.console.SnowSafe;
    const std::string bytes = random.Bytes();
    const std::vector<Stream::Call> calls = random.Calls(bytes);
    std::string written;
    for (const Stream::Call& call : calls) {
      const int into_blank_us = random.Pick(0, 1300);
      if (snow_safe) {
        IntoTheBlank(batched, into_blank_us);
        IntoTheBlank(single, into_blank_us);
      }
      batched_log.requests.clear();
      single_log.requests.clear();
      for (Driver* d : {&batched, &single}) {
        switch (call.way) {
          case Stream::Way::kWrite:
            d->ansi.Write(d->ansi.AnsiOut, call.bytes);
            break;
          case Stream::Way::kWriteLine:
            d->ansi.WriteLine(d->ansi.AnsiOut, call.bytes);
            break;
          case Stream::Way::kInterpret:
            d->ansi.interpreter.InterpretChars(
                reinterpret_cast<const std::uint8_t*>(call.bytes.data()), call.bytes.size());
            break;
        }
      }
      written += call.bytes + (call.way == Stream::Way::kWriteLine ? "\r\n" : "");
      std::string difference = Difference(batched, single);
      if (difference.empty() &&
          batched_log.Counted(video_direct) != single_log.Counted(video_direct)) {
        difference = "the video BIOS requests";
      }
      ASSERT_EQ(difference, "") << "stream " << n << ", after \"" << Printable(written) << "\"";
    }
  }
}

// Without the switch the comparison above would weigh a path against itself: a row of text
// through the batched path asks the BIOS for the cursor less often than one character at a
// time does, and the switch takes the second.
TEST(BatchedRuns, SwitchHandsEveryCharacterToInterpretCharAlone) {
  for (const bool one_at_a_time : {false, true}) {
    Driver d;
    d.ansi.interpreter.char_at_a_time = one_at_a_time;
    int cursor_requests = 0;
    d.machine.bios.on_request = [&](std::uint8_t ah) {
      cursor_requests += ah == 0x02 || ah == 0x03;
    };
    d.Write("twelve chars");
    EXPECT_EQ(d.Text(1, 1, 13), "twelve chars ");
    EXPECT_EQ(d.CursorColumn(), 13);
    if (one_at_a_time) {
      EXPECT_EQ(cursor_requests, 24) << "a read and a move for each character";
    } else {
      EXPECT_LT(cursor_requests, 12) << "the row's characters stored as one span";
    }
  }
}

}  // namespace
}  // namespace rivex::test

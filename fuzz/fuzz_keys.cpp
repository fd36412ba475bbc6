// The terminal host's two pure halves. Arbitrary terminal input through the key decoder,
// in pieces at times the input chooses: every code is a character code, or 0 and a scan
// code the program knows; nothing stays held back once its deadline is past; and pieces
// that arrive together decode as the whole input does; and an answer or report of the
// terminal's, coming between two pieces and split in two, however far apart, is no key and
// leaves nothing held back. Then arbitrary frames through the renderer into a real terminal
// emulator, which must show exactly the frame's cells.
//
// Input: the decoder's part (two-byte length), then its pieces: a delay in milliseconds
// and a piece with its length byte. The rest is the renderer's part: steps, each an
// operation byte and its arguments, each step followed by a render and a check.
// max_len: 12288
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "hosts/terminal/key_decoder.h"

#ifdef RIVEX_WITH_VTERM
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_screen.h"
#include "terminal/emulator.h"
#endif

using namespace rivex;
using namespace rivex::fuzz;

namespace {

struct Codes : KeySink {
  void PushKey(std::uint8_t code) override { codes.push_back(code); }
  void PressBreak() override {}
  std::vector<std::uint8_t> codes;
};

bool KnownScanCode(std::uint8_t scan) {
  return scan == 3 || (scan >= keys::kF1 && scan <= keys::kF1 + 9) || scan == keys::kHome ||
         scan == keys::kUp || scan == keys::kPageUp || scan == keys::kLeft ||
         scan == keys::kRight || (scan >= keys::kEnd && scan <= keys::kDelete);
}

void CheckCodes(const std::vector<std::uint8_t>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != 0) continue;
    Expect(i + 1 < codes.size(), "0 without a scan code", static_cast<long long>(i));
    ++i;
    Expect(KnownScanCode(codes[i]), "unknown scan code", codes[i]);
  }
}

// What terminals send that is no key: answers, reports, strings.
constexpr std::string_view kReports[] = {
    "\x1bP1$r0;38:2::1:2:3m\x1b\\",
    "\x1b_Gi=31;OK\x1b\\",
    "\x1b]4;1;rgb:aaaa/0000/0000\a",
    "\x1b]11;rgb:0000/0000/0000\x1b\\",
    "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28;29c",
    "\x1b[>41;390;0c",
    "\x1b[12;40R",
    "\x1b[6;16;8t",
    "\x1b[?1u",
    "\x1b[0n",
    "\x1b[?2026;2$y",
    "\x1b[O",
    "\x1b^pm\x1b\\",
    "\x1bXsos\x1b\\",
};

// Feeds `bytes` at `now` as the host does, with what waits given up on at its deadline.
void FeedAsTheHost(KeyDecoder& decoder, std::string_view bytes, std::int64_t now, Codes& out) {
  while (decoder.DeadlineUs() <= now) decoder.Expire(decoder.DeadlineUs(), out);
  decoder.Feed(bytes, now, out);
}

// A report between pieces, where nothing is held back: cut after its first `cut` bytes (two
// at least, as one ESC alone is the Esc key after its timeout), its rest 7 ms times `gap_ms`
// later: up to 1.8 s, within the time a report may pause.
void CheckReportIsNoKey(const KeyDecoder& before, std::size_t which, std::size_t cut, int gap_ms,
                        std::int64_t now) {
  KeyDecoder decoder = before;
  const std::string_view report = kReports[which % std::size(kReports)];
  cut = 2 + cut % (report.size() - 2);
  Codes out;
  FeedAsTheHost(decoder, report.substr(0, cut), now, out);
  FeedAsTheHost(decoder, report.substr(cut), now + gap_ms * 7000LL, out);
  Expect(out.codes.empty(), "a report gave keys", static_cast<long long>(which),
         static_cast<long long>(cut));
  Expect(decoder.DeadlineUs() == Host::kForever, "a report left something held back",
         static_cast<long long>(which), static_cast<long long>(cut));
  Expect(decoder.reports().total == before.reports().total + 1, "a report not counted",
         static_cast<long long>(which));
}

// What the decoder gives when the pieces come all at once, one Feed each, and then
// nothing more for as long as it waits.
std::vector<std::uint8_t> AllAtOnce(const std::vector<std::string_view>& pieces) {
  KeyDecoder decoder;
  Codes out;
  for (const std::string_view piece : pieces) decoder.Feed(piece, 0, out);
  decoder.Expire(decoder.DeadlineUs(), out);
  return out.codes;
}

void FuzzDecoder(FuzzInput in) {
  std::vector<std::string_view> pieces;
  std::vector<int> delays_ms;
  while (!in.empty()) {
    delays_ms.push_back(in.Byte());
    pieces.push_back(in.Piece());
  }

  // As the host feeds it: what arrives at its moment, what waits given up on at its deadline.
  KeyDecoder decoder;
  Codes timed;
  std::int64_t now = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    now += delays_ms[k] * 1000;
    if (decoder.DeadlineUs() <= now) decoder.Expire(now, timed);
    Expect(decoder.DeadlineUs() > now, "held back past its deadline", decoder.DeadlineUs(), now);
    if (decoder.DeadlineUs() == Host::kForever) {
      CheckReportIsNoKey(decoder, k, pieces[k].size(), delays_ms[k], now);
    }
    decoder.Feed(pieces[k], now, timed);
  }
  const TerminalReports& reports = decoder.reports();
  Expect(reports.recent.size() <= KeyDecoder::kRecentReports, "too many reports kept",
         static_cast<long long>(reports.recent.size()));
  for (const std::string& report : reports.recent) {
    Expect(report.size() <= KeyDecoder::kLongestKept + 4, "a report kept whole past the limit",
           static_cast<long long>(report.size()));
  }
  decoder.Expire(decoder.DeadlineUs(), timed);
  Expect(decoder.DeadlineUs() == Host::kForever, "still held back after its deadline");
  CheckCodes(timed.codes);

  std::string whole;
  for (const std::string_view piece : pieces) whole += piece;
  const std::vector<std::uint8_t> at_once = AllAtOnce({whole});
  CheckCodes(at_once);
  Expect(AllAtOnce(pieces) == at_once, "pieces decode otherwise than the whole",
         static_cast<long long>(pieces.size()), static_cast<long long>(whole.size()));
}

#ifdef RIVEX_WITH_VTERM

// The one place the target meets the renderer: the terminal's screen for the frame, the
// bytes for it, and whether the emulator fed them shows it, cursor included.
void RenderAndCheck(ScreenRenderer& renderer, testing::Emulator& terminal, const Frame& frame,
                    int columns, int rows) {
  const TermScreen screen = ComposeScreen(frame, columns, rows);
  terminal.Feed(renderer.Render(screen));
  std::string why;
  if (!testing::ShowsText(terminal, frame, columns, rows, &why)) {
    Finding(("the terminal does not show the frame: " + why).c_str(), columns, rows);
  }
  Expect(terminal.cursor_visible() == screen.cursor_visible, "cursor shown otherwise",
         screen.cursor_visible);
  if (screen.cursor_visible) {
    int column = 0, row = 0;
    terminal.CursorAt(column, row);
    Expect(column == screen.cursor_column && row == screen.cursor_row, "cursor elsewhere", column,
           row);
  }
}

constexpr int kMostRenders = 24;

void FuzzRenderer(FuzzInput in) {
  QuietHost host;
  Machine machine(host);
  FrameCopy frame(machine.CurrentFrame());
  int columns = 80, rows = 25;
  ScreenRenderer renderer;
  testing::Emulator terminal(columns, rows);
  RenderAndCheck(renderer, terminal, frame.view(), columns, rows);
  for (int renders = 1; renders < kMostRenders && !in.empty(); ++renders) {
    const std::uint8_t op = in.Byte();
    switch (op % 6) {
      case 0: {  // a run of cells, one character and attribute
        const int first = in.Int(0, 1999), count = in.Int(1, 256);
        const std::uint8_t ch = in.Byte(), attr = in.Byte();
        for (int k = first; k < first + count && k < 2000; ++k) {
          frame.text[2 * k] = ch;
          frame.text[2 * k + 1] = attr;
        }
        break;
      }
      case 1: {  // cells from the input, each a character and an attribute
        const int first = in.Int(0, 1999);
        const std::string_view cells = in.Piece(true);
        for (std::size_t k = 0; k < cells.size() && 2 * first + k < frame.text.size(); ++k) {
          frame.text[2 * first + k] = static_cast<std::uint8_t>(cells[k]);
        }
        break;
      }
      case 2: {  // rows moved up or down as a block, as a scroll moves them
        const int top = in.Int(0, 24), bottom = in.Int(top, 24), by = in.Int(-24, 24);
        std::array<std::uint8_t, 4000> before = frame.text;
        for (int row = top; row <= bottom; ++row) {
          const int from = row + by;
          if (from < top || from > bottom) continue;
          std::copy_n(before.begin() + 160 * from, 160, frame.text.begin() + 160 * row);
        }
        break;
      }
      case 3: {  // palette entries and attribute registers
        const int entry = in.Byte();
        for (int c = 0; c < 3; ++c) frame.dac[3 * entry + c] = in.Byte() & 0x3F;
        frame.attribute_registers[in.Byte() % 16] = in.Byte() & 0x3F;
        break;
      }
      case 4:  // the cursor
        frame.cursor_column = in.Byte();
        frame.cursor_row = in.Byte();
        frame.cursor_visible = (in.Byte() & 1) != 0;
        break;
      default:  // the terminal resized: what it shows is unknown until the next frame
        columns = in.Int(80, 160);
        rows = in.Int(25, 60);
        terminal.Resize(columns, rows);
        renderer.Invalidate();
        break;
    }
    RenderAndCheck(renderer, terminal, frame.view(), columns, rows);
  }
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string_view decoder_part = in.Piece(true);
  FuzzDecoder(
      FuzzInput(reinterpret_cast<const std::uint8_t*>(decoder_part.data()), decoder_part.size()));
#ifdef RIVEX_WITH_VTERM
  FuzzRenderer(in);
#endif
  return 0;
}

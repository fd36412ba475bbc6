#include "hosts/terminal/terminal_query.h"

#include <algorithm>

namespace rivex {

namespace {

// A colour set in 24 bits, reported back (DECRQSS of SGR), and the colours reset.
constexpr std::string_view kColourQuestion = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// A kitty graphics query of a one-pixel image.
constexpr std::string_view kGraphicsQuestion = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The size of a cell and of the text area in pixels.
constexpr std::string_view kCellQuestions = "\x1b[16t\x1b[14t";
// Asked whatever the environment says: the kitty keyboard protocol's flags; the colour of
// each of the 16 palette entries (one query an entry, as some terminals answer only one a
// string), and entry 255, which only a palette of 256 has.
constexpr std::string_view kOtherQuestions =
    "\x1b[?u"
    "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\"
    "\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\"
    "\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
    "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
    "\x1b]4;255;?\x1b\\";
// The primary device attributes, last: every terminal answers them, so their answer says
// that all answers are in.
constexpr std::string_view kLastQuestion = "\x1b[c";

// An answer ends: a string (DCS, APC) at ST, a control sequence at its final byte. Returns
// the length of the answer at the start of `in`, 0 when it has not ended yet, or npos when
// `in` does not start with an answer.
std::size_t AnswerLength(std::string_view in) {
  if (in.size() < 2) return in.empty() || in[0] == '\x1b' ? 0 : std::string_view::npos;
  if (in[0] != '\x1b') return std::string_view::npos;
  if (in[1] == 'P' || in[1] == '_') {
    const std::size_t st = in.find("\x1b\\", 2);
    return st == std::string_view::npos ? 0 : st + 2;
  }
  if (in[1] == ']') {  // an OSC ends at ST or BEL
    for (std::size_t i = 2; i < in.size(); ++i) {
      if (in[i] == '\a') return i + 1;
      if (in[i] == '\x1b') return i + 1 < in.size() ? (in[i + 1] == '\\' ? i + 2 : i) : 0;
    }
    return 0;
  }
  if (in[1] == '[') {
    for (std::size_t i = 2; i < in.size(); ++i) {
      if (in[i] >= 0x40 && in[i] <= 0x7E) return i + 1;
    }
    return 0;
  }
  return std::string_view::npos;
}

bool HasParameter(std::string_view params, std::string_view wanted) {
  std::size_t at = 0;
  while (at <= params.size()) {
    const std::size_t end = std::min(params.find(';', at), params.size());
    if (params.substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

// The size in a window report, CSI kind ; height ; width t, when it has that kind and two
// numbers above zero.
std::optional<CellSize> ReportedSize(std::string_view answer, std::string_view kind) {
  if (!answer.starts_with("\x1b[") || !answer.ends_with('t')) return std::nullopt;
  std::string_view params = answer.substr(2, answer.size() - 3);
  if (!params.starts_with(kind) || params.substr(kind.size(), 1) != ";") return std::nullopt;
  params.remove_prefix(kind.size() + 1);
  int numbers[2] = {0, 0};
  int n = 0;
  for (const char c : params) {
    if (c == ';') {
      if (++n > 1) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      if (numbers[n] > 100000) return std::nullopt;
      numbers[n] = numbers[n] * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (n != 1 || numbers[0] <= 0 || numbers[1] <= 0) return std::nullopt;
  return CellSize{numbers[1], numbers[0]};
}

bool Is(const char* value, const char* name) {
  return value != nullptr && std::string_view(value) == name;
}

}  // namespace

std::optional<Graphics> ForcedGraphics(const char* rivex_graphics) {
  if (Is(rivex_graphics, "kitty")) return Graphics::kKitty;
  if (Is(rivex_graphics, "sixel")) return Graphics::kSixel;
  if (Is(rivex_graphics, "blocks")) return Graphics::kBlocks;
  return std::nullopt;
}

Graphics GraphicsFromAnswers(const TerminalAnswers& answers) {
  if (answers.kitty_graphics) return Graphics::kKitty;
  if (answers.sixel) return Graphics::kSixel;
  return Graphics::kBlocks;
}

CellSize CellSizeFrom(const TerminalAnswers& answers, int columns, int rows, int pixel_width,
                      int pixel_height) {
  if (answers.cell.known()) return BoundedCell(answers.cell);
  if (columns <= 0 || rows <= 0) return {};
  columns = BoundedColumns(columns);
  rows = BoundedRows(rows);
  const auto shared = [columns, rows](int width, int height) {
    return BoundedCell(width / columns, height / rows);
  };
  if (answers.text_area.known()) return shared(answers.text_area.width, answers.text_area.height);
  // The window's pixels may hold a border as well: the cells get the whole pixels of it.
  return shared(pixel_width, pixel_height);
}

std::string TerminalQuestions(const TerminalUnknowns& unknown) {
  std::string questions;
  if (unknown.colour) questions += kColourQuestion;
  if (unknown.graphics && !unknown.multiplexer) questions += kGraphicsQuestion;
  if (unknown.graphics || unknown.cell) questions += kCellQuestions;
  questions += kOtherQuestions;
  questions += kLastQuestion;
  return questions;
}

bool IsMultiplexer(const char* term) {
  if (term == nullptr) return false;
  const std::string_view name(term);
  return name == "screen" || name.starts_with("screen.") || name.starts_with("screen-") ||
         name == "tmux" || name.starts_with("tmux-");
}

std::string TerminalQuestions() {
  return TerminalQuestions({true, true, true});
}

void AnswerReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  // An answer never runs this long; what does is not one.
  constexpr std::size_t kLongest = 4096;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    const std::size_t length = AnswerLength(rest);
    if (length == std::string_view::npos) {
      const std::size_t next = rest.find('\x1b', 1);
      at = next == std::string_view::npos ? pending_.size() : at + next;
      continue;
    }
    if (length == 0) {
      if (rest.size() > kLongest) {
        at += 1;
        continue;
      }
      break;
    }
    TakeAnswer(rest.substr(0, length));
    at += length;
  }
  pending_.erase(0, at);
}

void AnswerReader::TakeAnswer(std::string_view answer) {
  if (answer.starts_with("\x1bP1$r")) {
    // The colour as the terminal holds it, in either form of the 24-bit parameters.
    const std::string_view sgr = answer.substr(5);
    answers_.truecolour = answers_.truecolour || sgr.find("2;1;2;3") != std::string_view::npos ||
                          sgr.find("2:1:2:3") != std::string_view::npos ||
                          sgr.find("2::1:2:3") != std::string_view::npos;
  } else if (answer.starts_with("\x1b]4;")) {
    answers_.palette.Take(answer);
  } else if (answer.starts_with("\x1b_G")) {
    answers_.kitty_graphics =
        answers_.kitty_graphics || answer.find(";OK\x1b\\") != std::string_view::npos;
  } else if (const auto cell = ReportedSize(answer, "6")) {
    answers_.cell = *cell;
  } else if (const auto area = ReportedSize(answer, "4")) {
    answers_.text_area = *area;
  } else if (answer.starts_with("\x1b[?") && answer.ends_with("u")) {
    answers_.kitty_keyboard = true;  // CSI ? flags u: it has the protocol, whatever its flags
  } else if (answer.starts_with("\x1b[?") && answer.ends_with("c")) {
    answers_.sixel = HasParameter(answer.substr(3, answer.size() - 4), "4");
    answers_.complete = true;
  }
}

}  // namespace rivex

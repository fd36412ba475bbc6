#include "hosts/terminal/screen_renderer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine.h"

namespace rivex {

namespace {

constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

// A control sequence with one parameter whose default is 1: the 1 is left out.
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  s += final;
  return s;
}

std::string CursorPosition(int column, int row) {
  std::string s = "\x1b[";
  if (row != 0 || column != 0) AppendNumber(s, row + 1);
  if (column != 0) {
    s += ';';
    AppendNumber(s, column + 1);
  }
  s += 'H';
  return s;
}

std::string_view Glyph(std::uint8_t code) {
  return Cp437Utf8()[code];
}

// A key of how a row looks: rows that look the same have the same key. `uniform` tells
// whether every cell of the row looks like its first.
std::uint64_t RowKey(const TermScreen& s, int row, bool& uniform) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const TermCell& first = s.at(s.left, row);
  uniform = true;
  for (int c = s.left; c < s.left + s.width; ++c) {
    const TermCell& cell = s.at(c, row);
    if (!LooksSame(cell, first)) uniform = false;
    mix(cell.glyph);
    mix((cell.bg.r << 16) | (cell.bg.g << 8) | cell.bg.b);
    if (!IsBlank(cell.glyph)) {
      mix((cell.fg.r << 16) | (cell.fg.g << 8) | cell.fg.b | (cell.blink ? 1u << 24 : 0u));
    }
  }
  return h;
}

// Two rows of screens of the same geometry.
bool RowsLookSame(const TermScreen& a, int row_a, const TermScreen& b, int row_b) {
  for (int c = a.left; c < a.left + a.width; ++c) {
    if (!LooksSame(a.at(c, row_a), b.at(c, row_b))) return false;
  }
  return true;
}

// How rows are moved as a block: a scroll region; deleting and inserting lines; or
// scrolling the whole screen at its edge, for a block that starts at the terminal's top.
enum class ScrollWay { kRegion, kLines, kEdge };

// Draws on a copy of the renderer's state, keeping the state true to the bytes written.
class Painter {
 public:
  Painter(ScreenRenderer::State& state, std::string& out, ColourDepth depth)
      : s_(state), out_(out), depth_(depth) {}

  // Clears the whole terminal to black and forgets the colours in force.
  void ClearAll() {
    std::string params = "0";
    AppendBackground(params, depth_, kBlack);
    out_ += "\x1b[" + params + "m\x1b[2J";
    s_.pen = {std::nullopt, kBlack, false};
    std::fill(s_.shown.cells.begin(), s_.shown.cells.end(), TermScreen::kOutside);
  }

  // Moves rows top..bottom (of the terminal, inside the drawn area) by `k` rows up (k > 0)
  // or down (k < 0); the rows uncovered come in blank and black, and the black around the
  // area stays black. Terminals fill the rows they bring in with the background in force.
  void Scroll(int top, int bottom, int k, ScrollWay way) {
    SetBackground(kBlack);
    const int n = k > 0 ? k : -k;
    const int last_row = s_.shown.rows - 1;
    switch (way) {
      case ScrollWay::kRegion:
        // A scroll region of those rows, scrolled, then the whole screen again.
        out_ += "\x1b[";
        if (top != 0) AppendNumber(out_, top + 1);
        out_ += ';';
        AppendNumber(out_, bottom + 1);
        out_ += 'r';
        out_ += k > 0 ? Csi(n, 'S') : Csi(n, 'T');
        out_ += "\x1b[r";  // this homes the cursor
        s_.cursor_column = 0;
        s_.cursor_row = 0;
        break;
      case ScrollWay::kLines:
        // Lines deleted at one end of the block and as many inserted at the other: the
        // rows below the block move away and come back whole.
        MoveTo(0, k > 0 ? top : bottom - n + 1);
        out_ += Csi(n, 'M');
        MoveTo(0, k > 0 ? bottom - n + 1 : top);
        out_ += Csi(n, 'L');
        break;
      case ScrollWay::kEdge:
        // The whole screen scrolled by line feeds at its last row (or reverse index at its
        // first), with the rows below the block taken out first or put back after.
        if (k > 0) {
          MoveTo(s_.cursor_column >= 0 ? s_.cursor_column : 0, last_row);
          out_.append(static_cast<std::size_t>(n), '\n');
          if (bottom < last_row) {
            MoveTo(0, bottom - n + 1);
            out_ += Csi(n, 'L');
          }
        } else {
          if (bottom < last_row) {
            MoveTo(0, bottom - n + 1);
            out_ += Csi(n, 'M');
          }
          MoveTo(s_.cursor_column >= 0 ? s_.cursor_column : 0, 0);
          for (int i = 0; i < n; ++i) out_ += "\x1bM";
        }
        break;
    }
    TermScreen& sh = s_.shown;
    const auto row_begin = [&sh](int r) {
      return sh.cells.begin() + static_cast<std::ptrdiff_t>(r - sh.top) * sh.width;
    };
    if (k > 0) {
      std::copy(row_begin(top + k), row_begin(bottom + 1), row_begin(top));
      std::fill(row_begin(bottom + 1 - k), row_begin(bottom + 1), TermScreen::kOutside);
    } else {
      std::copy_backward(row_begin(top), row_begin(bottom + 1 + k), row_begin(bottom + 1));
      std::fill(row_begin(top), row_begin(top - k), TermScreen::kOutside);
    }
  }

  // Writes every cell of `target` that does not look as it should.
  void Diff(const TermScreen& target) {
    const int right = target.left + target.width;
    for (int r = target.top; r < target.top + target.height; ++r) {
      int c = target.left;
      while (c < right) {
        if (LooksSame(s_.shown.at(c, r), target.at(c, r))) {
          ++c;
          continue;
        }
        const int erased = TryErase(target, c, r);
        if (erased > 0) {
          c += erased;
          continue;
        }
        MoveTo(c, r);
        Put(target.at(c, r));
        ++c;
      }
    }
  }

  // The same cells written colour by colour: all cells of one look, in reading order, then
  // those of the next, so that each set of colours goes out once however the looks
  // interleave; a blank goes with the first colours of its background.
  void DiffByColour(const TermScreen& target) {
    struct Look {
      bool blank;
      Rgb fg, bg;
      bool blink;
      bool Takes(const TermCell& c) const {
        if (!(c.bg == bg)) return false;
        return IsBlank(c.glyph) || (!blank && c.fg == fg && c.blink == blink);
      }
    };
    const int right = target.left + target.width;
    std::vector<Look> looks;
    const auto add = [&looks](const Look& look) {
      for (const Look& l : looks) {
        if (l.blank == look.blank && l.bg == look.bg &&
            (look.blank || (l.fg == look.fg && l.blink == look.blink))) {
          return;
        }
      }
      looks.push_back(look);
    };
    // The colours in force first: they cost nothing to start with.
    if (s_.pen.fg && s_.pen.bg && s_.pen.blink) {
      add({false, *s_.pen.fg, *s_.pen.bg, *s_.pen.blink});
    }
    for (int r = target.top; r < target.top + target.height; ++r) {
      for (int c = target.left; c < right; ++c) {
        const TermCell& t = target.at(c, r);
        if (LooksSame(s_.shown.at(c, r), t) || IsBlank(t.glyph)) continue;
        add({false, t.fg, t.bg, t.blink});
      }
    }
    for (int r = target.top; r < target.top + target.height; ++r) {
      for (int c = target.left; c < right; ++c) {
        const TermCell& t = target.at(c, r);
        if (!LooksSame(s_.shown.at(c, r), t)) add({true, kBlack, t.bg, false});
      }
    }
    for (const Look& look : looks) {
      for (int r = target.top; r < target.top + target.height; ++r) {
        int c = target.left;
        while (c < right) {
          const TermCell& t = target.at(c, r);
          if (LooksSame(s_.shown.at(c, r), t) || !look.Takes(t)) {
            ++c;
            continue;
          }
          const int erased = TryErase(target, c, r);
          if (erased > 0) {
            c += erased;
            continue;
          }
          MoveTo(c, r);
          Put(t);
          ++c;
        }
      }
    }
  }

  void PlaceCursor(const TermScreen& target) {
    if (target.cursor_visible) {
      MoveTo(target.cursor_column, target.cursor_row);
      if (s_.cursor_shown != true) out_ += kShowCursor;
      s_.cursor_shown = true;
    } else {
      if (s_.cursor_shown != false) out_ += kHideCursor;
      s_.cursor_shown = false;
    }
  }

 private:
  // A run of blanks in one background from (c, r) is erased in one sequence when that is
  // shorter than writing it; returns how many cells it took, or 0.
  int TryErase(const TermScreen& target, int c, int r) {
    const TermCell& first = target.at(c, r);
    if (first.glyph != ' ') return 0;
    const int right = target.left + target.width;
    int end = c, changed = 0, last_changed = c;
    while (end < right && target.at(end, r).glyph == ' ' && target.at(end, r).bg == first.bg) {
      if (!LooksSame(s_.shown.at(end, r), target.at(end, r))) {
        ++changed;
        last_changed = end;
      }
      ++end;
    }
    bool more_after = false;
    for (int k = end; k < right && !more_after; ++k) {
      more_after = !LooksSame(s_.shown.at(k, r), target.at(k, r));
    }
    // Erasing to the end of the line reaches past the area, where all is black.
    const bool to_edge = end == right && (right == target.columns || first.bg == kBlack);
    const int n = last_changed - c + 1;
    const std::string sequence = to_edge ? std::string("\x1b[K") : Csi(n, 'X');
    // Erasing leaves the cursor where it was, so what follows needs a move past the run.
    const std::size_t erase_cost = sequence.size() + (more_after ? 4 : 0);
    if (erase_cost >= static_cast<std::size_t>(changed)) return 0;
    MoveTo(c, r);
    SetBackground(first.bg);
    out_ += sequence;
    const int last = to_edge ? right - 1 : last_changed;
    for (int k = c; k <= last; ++k) s_.shown.cell(k, r) = TermCell{' ', kBlack, first.bg};
    return last - c + 1;
  }

  void SetBackground(const Rgb& bg) {
    if (s_.pen.bg == bg) return;
    std::string params;
    AppendBackground(params, depth_, bg);
    out_ += "\x1b[" + params + "m";
    s_.pen.bg = bg;
  }

  // The colours a cell needs, changing only what differs from those in force.
  void SetPen(const TermCell& cell) {
    std::string params;
    if (!IsBlank(cell.glyph)) {
      if (s_.pen.fg != cell.fg) AppendForeground(params, depth_, cell.fg);
      if (s_.pen.blink != cell.blink) {
        if (!params.empty()) params += ';';
        params += cell.blink ? "5" : "25";
      }
      s_.pen.fg = cell.fg;
      s_.pen.blink = cell.blink;
    }
    if (s_.pen.bg != cell.bg) AppendBackground(params, depth_, cell.bg);
    s_.pen.bg = cell.bg;
    if (!params.empty()) out_ += "\x1b[" + params + "m";
  }

  void Put(const TermCell& cell) {
    SetPen(cell);
    out_ += Glyph(cell.glyph);
    s_.shown.cell(s_.cursor_column, s_.cursor_row) = cell;
    // Autowrap is off: at the last column the cursor stays, but terminals differ on where
    // exactly, so its column is taken as unknown.
    s_.cursor_column = s_.cursor_column + 1 < s_.shown.columns ? s_.cursor_column + 1 : -1;
  }

  // Whether the cell can be written again as it is with the colours in force.
  bool Reprintable(const TermCell& cell) const {
    if (s_.pen.bg != cell.bg) return false;
    return IsBlank(cell.glyph) || (s_.pen.fg == cell.fg && s_.pen.blink == cell.blink);
  }

  // The shortest of the moves that reach (c, r) from where the cursor is.
  void MoveTo(int c, int r) {
    if (s_.cursor_row == r && s_.cursor_column == c) return;
    std::string best = CursorPosition(c, r);
    if (s_.cursor_row >= 0) {
      std::string vertical;
      if (r != s_.cursor_row) {
        vertical = r > s_.cursor_row ? Csi(r - s_.cursor_row, 'B') : Csi(s_.cursor_row - r, 'A');
        // A line feed never scrolls here: it only moves down from above the last row.
        if (r > s_.cursor_row && r - s_.cursor_row <= 2) vertical.assign(r - s_.cursor_row, '\n');
        const std::string line = Csi(r + 1, 'd');
        if (line.size() < vertical.size()) vertical = line;
      }
      std::string horizontal = Csi(c + 1, 'G');
      const auto consider = [&horizontal](std::string s) {
        if (s.size() < horizontal.size()) horizontal = std::move(s);
      };
      std::string from_line_start = "\r";
      if (c > 0) from_line_start += Csi(c, 'C');
      consider(std::move(from_line_start));
      const int from = s_.cursor_column;
      if (from >= 0) {
        if (c == from) horizontal.clear();
        if (c > from) consider(Csi(c - from, 'C'));
        if (c < from) consider(Csi(from - c, 'D'));
        if (r == s_.cursor_row && c > from && c - from <= 4) {
          // Writing the cells in between again can be cheaper than any move.
          std::string again;
          bool can = true;
          for (int k = from; k < c && can; ++k) {
            can = Reprintable(s_.shown.at(k, r));
            again += Glyph(s_.shown.at(k, r).glyph);
          }
          if (can) consider(again);
        }
      }
      if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
    }
    out_ += best;
    s_.cursor_column = c;
    s_.cursor_row = r;
  }

  ScreenRenderer::State& s_;
  std::string& out_;
  ColourDepth depth_;
};

struct Shift {
  int k = 0, matches = 0, top = 0, bottom = 0;
};

// The row moves that would reuse most of what the terminal already shows; rows are
// counted from the top of the drawn area.
std::vector<Shift> FindShifts(const TermScreen& shown, const TermScreen& target) {
  const int rows = target.height, top = target.top;
  std::vector<std::uint64_t> old_keys(rows), new_keys(rows);
  std::vector<bool> new_uniform(rows), in_place(rows);
  for (int r = 0; r < rows; ++r) {
    bool uniform = false;
    old_keys[r] = RowKey(shown, top + r, uniform);
    new_keys[r] = RowKey(target, top + r, uniform);
    new_uniform[r] = uniform;
    in_place[r] = new_keys[r] == old_keys[r] && RowsLookSame(target, top + r, shown, top + r);
  }
  std::vector<Shift> shifts;
  for (int k = -(rows - 1); k <= rows - 1; ++k) {
    if (k == 0) continue;
    Shift s{k, 0, rows, -1};
    for (int r = std::max(0, -k); r < rows && r + k < rows; ++r) {
      // Rows of one colour match anywhere, so they say nothing about a move; a row that is
      // right where it stands needs none.
      if (new_uniform[r] || in_place[r] || new_keys[r] != old_keys[r + k]) continue;
      if (!RowsLookSame(target, top + r, shown, top + r + k)) continue;
      ++s.matches;
      s.top = std::min({s.top, r, r + k});
      s.bottom = std::max({s.bottom, r, r + k});
    }
    if (s.matches > 0) {
      s.top += top;
      s.bottom += top;
      shifts.push_back(s);
    }
  }
  std::sort(shifts.begin(), shifts.end(),
            [](const Shift& a, const Shift& b) { return a.matches > b.matches; });
  if (shifts.size() > 2) shifts.resize(2);
  return shifts;
}

// The block of rows that differ, or an empty range.
void ChangedRows(const TermScreen& shown, const TermScreen& target, int& first, int& last) {
  first = target.rows;
  last = -1;
  for (int r = target.top; r < target.top + target.height; ++r) {
    if (!RowsLookSame(shown, r, target, r)) {
      first = std::min(first, r);
      last = r;
    }
  }
}

}  // namespace

// The screen in the colours the terminal has: cells whose colours it cannot tell apart are
// the same cell, and a fade steps through the nearest colours it has.
TermScreen InShownColours(const TermScreen& target, ColourDepth depth) {
  TermScreen shown = target;
  for (TermCell& cell : shown.cells) {
    cell.fg = ShownColour(depth, cell.fg);
    cell.bg = ShownBackground(depth, cell.bg);
  }
  return shown;
}

std::string ScreenRenderer::Render(const TermScreen& wanted, std::string_view picture) {
  if (depth_ != ColourDepth::kTrueColour) {
    return RenderShown(InShownColours(wanted, depth_), picture);
  }
  return RenderShown(wanted, picture);
}

std::string ScreenRenderer::RenderShown(const TermScreen& target, std::string_view picture) {
  std::string out;
  if (!valid_ || !state_.shown.SameGeometry(target)) {
    state_ = State{};
    state_.shown = TermScreen(target.columns, target.rows, target.left, target.top, target.width,
                              target.height);
    Painter(state_, out, depth_).ClearAll();
    out += kHideCursor;
    state_.cursor_shown = false;
    valid_ = true;
  }

  // Every way of getting there is drawn on a copy; the shortest is kept.
  std::optional<State> best;
  std::string best_bytes;
  const auto attempt = [&](auto&& prepare) {
    for (const bool by_colour : {false, true}) {
      State s = state_;
      std::string bytes;
      Painter p(s, bytes, depth_);
      prepare(p);
      by_colour ? p.DiffByColour(target) : p.Diff(target);
      if (!best || bytes.size() < best_bytes.size()) {
        best = std::move(s);
        best_bytes = std::move(bytes);
      }
    }
  };
  attempt([](Painter&) {});
  int first = 0, last = -1;
  ChangedRows(state_.shown, target, first, last);
  if (last > first) {
    std::vector<ScrollWay> ways = {ScrollWay::kRegion, ScrollWay::kLines};
    for (const Shift& s : FindShifts(state_.shown, target)) {
      for (const ScrollWay way : ways) {
        attempt([&s, way](Painter& p) { p.Scroll(s.top, s.bottom, s.k, way); });
      }
      if (s.top == 0) {
        attempt([&s](Painter& p) { p.Scroll(s.top, s.bottom, s.k, ScrollWay::kEdge); });
      }
    }
    // The changed block blanked in one scroll, for rows that change completely.
    for (const ScrollWay way : ways) {
      attempt([first, last, way](Painter& p) { p.Scroll(first, last, last - first + 1, way); });
    }
    attempt([](Painter& p) { p.ClearAll(); });
  }
  state_ = std::move(*best);
  out += best_bytes;
  if (!picture.empty()) {
    out += picture;
    state_.cursor_column = -1;
    state_.cursor_row = -1;
  }
  Painter(state_, out, depth_).PlaceCursor(target);
  if (out.empty()) return out;
  return std::string(kBeginUpdate) + out + std::string(kEndUpdate);
}

std::string FinalScreenBytes(const Frame& frame, ColourDepth depth) {
  std::vector<GlyphCell> cells = TextScreenCells(frame);
  for (GlyphCell& cell : cells) {
    cell.fg = ShownColour(depth, cell.fg);
    cell.bg = ShownBackground(depth, cell.bg);
  }
  const SgrColourWriter colours = [depth](std::string& params, const Rgb& c, bool background) {
    background ? AppendBackground(params, depth, c) : AppendForeground(params, depth, c);
  };
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    const std::span<const GlyphCell> whole(cells.data() + row * kScreenColumns, kScreenColumns);
    // Black blanks at the end of a row look as the terminal's own blanks do: leaving them
    // out keeps a narrower terminal from folding every row.
    int end = kScreenColumns;
    while (end > 0 && IsBlank(whole[end - 1].glyph) && whole[end - 1].bg == kBlack) --end;
    if (end == 0) {
      out += "\x1b[0m\r\n";
    } else {
      out += SgrRows(whole.first(static_cast<std::size_t>(end)), end, "\r\n", colours);
    }
  }
  return out;
}

}  // namespace rivex

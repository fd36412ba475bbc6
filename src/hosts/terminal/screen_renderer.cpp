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
// A region is left set for the next move of the same rows; within it a line feed at its
// last row (or a reverse index at its first) scrolls it too.
enum class ScrollWay { kRegion, kRegionEdge, kLines, kEdge };

// Sets the scroll region to rows top..bottom of the terminal; this homes the cursor.
std::string RegionSequence(int top, int bottom) {
  std::string s = "\x1b[";
  if (top != 0) AppendNumber(s, top + 1);
  s += ';';
  AppendNumber(s, bottom + 1);
  s += 'r';
  return s;
}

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
    if (way == ScrollWay::kRegion || way == ScrollWay::kRegionEdge) {
      if (s_.region_top != top || s_.region_bottom != bottom) {
        out_ += RegionSequence(top, bottom);
        s_.region_top = top;
        s_.region_bottom = bottom;
        s_.cursor_column = 0;
        s_.cursor_row = 0;
      }
    } else {
      WholeScreen();
    }
    s_.moved_top = top;
    s_.moved_bottom = bottom;
    const int column = s_.cursor_column >= 0 ? s_.cursor_column : 0;
    switch (way) {
      case ScrollWay::kRegion:
        out_ += k > 0 ? Csi(n, 'S') : Csi(n, 'T');
        break;
      case ScrollWay::kRegionEdge:
        if (k > 0) {
          MoveTo(column, bottom);
          out_.append(static_cast<std::size_t>(n), '\n');
        } else {
          MoveTo(column, top);
          for (int i = 0; i < n; ++i) out_ += "\x1bM";
        }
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
          MoveTo(column, last_row);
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
          MoveTo(column, 0);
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
  // interleave; a blank goes with the first colours of its background. False, with nothing
  // written, when the cells to write have a single look, as Diff writes them then.
  bool DiffByColour(const TermScreen& target) {
    struct Look {
      bool blank;
      Rgb fg, bg;
      bool blink;
      bool Takes(const TermCell& c) const {
        if (!(c.bg == bg)) return false;
        return IsBlank(c.glyph) || (!blank && c.fg == fg && c.blink == blink);
      }
    };
    struct Place {
      int column, row;
    };
    const int right = target.left + target.width;
    std::vector<Place> changed;
    for (int r = target.top; r < target.top + target.height; ++r) {
      for (int c = target.left; c < right; ++c) {
        if (!LooksSame(s_.shown.at(c, r), target.at(c, r))) changed.push_back({c, r});
      }
    }
    std::vector<Look> looks;
    // The colours in force first: they cost nothing to start with.
    if (s_.pen.fg && s_.pen.bg && s_.pen.blink) {
      looks.push_back({false, *s_.pen.fg, *s_.pen.bg, *s_.pen.blink});
    }
    const auto taken = [&looks](const TermCell& t) {
      return std::any_of(looks.begin(), looks.end(), [&t](const Look& l) { return l.Takes(t); });
    };
    for (const Place& at : changed) {
      const TermCell& t = target.at(at.column, at.row);
      if (!IsBlank(t.glyph) && !taken(t)) looks.push_back({false, t.fg, t.bg, t.blink});
    }
    for (const Place& at : changed) {
      const TermCell& t = target.at(at.column, at.row);
      if (!taken(t)) looks.push_back({true, kBlack, t.bg, false});
    }
    if (looks.size() < 2) return false;
    for (const Look& look : looks) {
      int done_row = -1, done_column = 0;  // cells before this one are drawn (erased runs)
      for (const Place& at : changed) {
        if (at.row == done_row && at.column < done_column) continue;
        const TermCell& t = target.at(at.column, at.row);
        if (!look.Takes(t) || LooksSame(s_.shown.at(at.column, at.row), t)) continue;
        const int erased = TryErase(target, at.column, at.row);
        if (erased > 0) {
          done_row = at.row;
          done_column = at.column + erased;
          continue;
        }
        MoveTo(at.column, at.row);
        Put(t);
      }
    }
    return true;
  }

  template <typename Prepare>
  void Then(Prepare& prepare) {
    prepare(*this);
  }

  // No scroll region: lines deleted, inserted or fed reach the whole screen again.
  void WholeScreen() {
    if (s_.region_top < 0) return;
    out_ += "\x1b[r";  // this homes the cursor
    s_.region_top = s_.region_bottom = -1;
    s_.cursor_column = 0;
    s_.cursor_row = 0;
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

  void MoveTo(int c, int r) {
    out_ += Move(c, r);
    s_.cursor_column = c;
    s_.cursor_row = r;
  }

 public:
  // The first cell of `target` not yet as it should be, or false when there is none.
  bool FirstToDraw(const TermScreen& target, int& column, int& row) const {
    for (row = target.top; row < target.top + target.height; ++row) {
      for (column = target.left; column < target.left + target.width; ++column) {
        if (!LooksSame(s_.shown.at(column, row), target.at(column, row))) return true;
      }
    }
    return false;
  }

  // The shortest of the moves that reach (c, r) from where the cursor is.
  std::string Move(int c, int r) const {
    if (s_.cursor_row == r && s_.cursor_column == c) return {};
    std::string best = CursorPosition(c, r);
    if (s_.cursor_row >= 0) {
      std::string vertical;
      if (r != s_.cursor_row) {
        // Relative moves stop at a scroll region's edges, so they are taken only inside
        // it. A line feed never scrolls here: it only moves down from above the last row
        // of the region.
        const bool relative =
            s_.region_top < 0 || (s_.cursor_row >= s_.region_top && r >= s_.region_top &&
                                  s_.cursor_row <= s_.region_bottom && r <= s_.region_bottom);
        vertical = Csi(r + 1, 'd');
        if (relative) {
          std::string by =
              r > s_.cursor_row ? Csi(r - s_.cursor_row, 'B') : Csi(s_.cursor_row - r, 'A');
          if (r > s_.cursor_row && r - s_.cursor_row <= 2) by.assign(r - s_.cursor_row, '\n');
          if (by.size() <= vertical.size()) vertical = std::move(by);
        }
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
    return best;
  }

 private:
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
  // A screen holds few colours, and finding the nearest is a search: each is looked up once.
  struct Known {
    Rgb from, fg, bg;
  };
  std::vector<Known> known;
  const auto look_up = [&](const Rgb& c) -> const Known& {
    for (const Known& k : known) {
      if (k.from == c) return k;
    }
    known.push_back({c, ShownColour(depth, c), ShownBackground(depth, c)});
    return known.back();
  };
  TermScreen shown = target;
  for (TermCell& cell : shown.cells) {
    cell.fg = look_up(cell.fg).fg;
    cell.bg = look_up(cell.bg).bg;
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
    if (region_left_set_) out += "\x1b[r";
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
  std::size_t best_cost = 0;
  // A way of getting the terminal ready for the cells: its state and bytes, and what it
  // is taken to cost.
  struct Prepared {
    State state;
    std::string bytes;
    std::size_t discount = 0;
  };
  const auto prepare = [&](auto&& how) {
    Prepared p{state_, {}, 0};
    Painter(p.state, p.bytes, depth_).Then(how);
    // A region set for rows that moved as a block before is paid once and then saves
    // bytes on every move of them: it is not counted against this frame.
    const State& s = p.state;
    const bool new_region = s.region_top >= 0 && (s.region_top != state_.region_top ||
                                                  s.region_bottom != state_.region_bottom);
    if (new_region && s.region_top == state_.moved_top && s.region_bottom == state_.moved_bottom) {
      p.discount = RegionSequence(s.region_top, s.region_bottom).size();
    }
    return p;
  };
  const auto finish = [&](Prepared&& p) {
    // Each cell still to draw that shows a glyph takes a byte at least: a way that cannot
    // beat the best so far is not drawn.
    if (best) {
      std::size_t bound = p.bytes.size() - p.discount;
      const TermScreen& shown = p.state.shown;
      for (int r = target.top; r < target.top + target.height && bound < best_cost; ++r) {
        for (int c = target.left; c < target.left + target.width; ++c) {
          const TermCell& t = target.at(c, r);
          if (!IsBlank(t.glyph) && !LooksSame(shown.at(c, r), t)) ++bound;
        }
      }
      if (bound >= best_cost) return;
    }
    const auto keep = [&](State& kept, std::string& kept_bytes) {
      const std::size_t cost = kept_bytes.size() - p.discount;
      if (!best || cost < best_cost) {
        best = std::move(kept);
        best_bytes = std::move(kept_bytes);
        best_cost = cost;
      }
    };
    State by_colour = p.state;
    std::string by_colour_bytes = p.bytes;
    Painter(p.state, p.bytes, depth_).Diff(target);
    keep(p.state, p.bytes);
    if (Painter(by_colour, by_colour_bytes, depth_).DiffByColour(target)) {
      keep(by_colour, by_colour_bytes);
    }
  };
  const auto attempt = [&](auto&& how) { finish(prepare(how)); };
  // Ways of moving the same rows leave the same cells: only the one that costs least up to
  // the first cell to draw goes on to draw them.
  const auto cheapest = [&](std::vector<Prepared>&& ways) {
    std::size_t best_way = 0, least = 0;
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Prepared& p = ways[i];
      std::size_t cost = p.bytes.size() - p.discount;
      int column = 0, row = 0;
      if (Painter(p.state, p.bytes, depth_).FirstToDraw(target, column, row)) {
        cost += Painter(p.state, p.bytes, depth_).Move(column, row).size();
      }
      if (i == 0 || cost < least) {
        best_way = i;
        least = cost;
      }
    }
    finish(std::move(ways[best_way]));
  };
  int first = 0, last = -1;
  ChangedRows(state_.shown, target, first, last);
  if (last <= first) attempt([](Painter&) {});
  if (last > first) {
    constexpr ScrollWay kWays[] = {ScrollWay::kRegion, ScrollWay::kRegionEdge, ScrollWay::kLines,
                                   ScrollWay::kEdge};
    const auto scrolls = [&](int top, int bottom, int k) {
      std::vector<Prepared> ways;
      for (const ScrollWay way : kWays) {
        // Feeding lines at the screen's edge moves every row above the block too.
        if (way == ScrollWay::kEdge && top != 0) continue;
        ways.push_back(prepare([=](Painter& p) { p.Scroll(top, bottom, k, way); }));
      }
      cheapest(std::move(ways));
    };
    // The rows that last moved as a block may move again as that block, though the rows
    // that match say less (a blank row at one end): what moves wrong is then drawn.
    const int moved_top = state_.moved_top, moved_bottom = state_.moved_bottom;
    const bool moved = moved_top >= 0 && moved_top <= first && last <= moved_bottom;
    for (const Shift& s : FindShifts(state_.shown, target)) {
      scrolls(s.top, s.bottom, s.k);
      const int n = s.k > 0 ? s.k : -s.k;
      if (moved && (moved_top != s.top || moved_bottom != s.bottom) &&
          n <= moved_bottom - moved_top) {
        scrolls(moved_top, moved_bottom, s.k);
      }
    }
    // The changed block blanked in one scroll, for rows that change completely.
    scrolls(first, last, last - first + 1);
    if (moved && (moved_top != first || moved_bottom != last)) {
      scrolls(moved_top, moved_bottom, moved_bottom - moved_top + 1);
    }
    attempt([](Painter&) {});
    attempt([](Painter& p) { p.ClearAll(); });
  }
  state_ = std::move(*best);
  out += best_bytes;
  if (!picture.empty()) {
    // A picture is placed, and a sixel one scrolls, as on the whole screen.
    Painter(state_, out, depth_).WholeScreen();
    out += picture;
    state_.cursor_column = -1;
    state_.cursor_row = -1;
  }
  Painter(state_, out, depth_).PlaceCursor(target);
  region_left_set_ = state_.region_top >= 0;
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

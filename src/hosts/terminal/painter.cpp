#include "hosts/terminal/painter.h"

#include <algorithm>
#include <cstddef>

#include "hosts/encode/decimal.h"

namespace rivex {

namespace {

std::string Csi(int n, char final) {
  std::string s;
  AppendCsi(s, n, final);
  return s;
}

// A cell erased where erasing leaves the terminal's own background: how it looks is not
// known, so it must be drawn. No cell wanted is like it: code 0 is always shown as a blank.
constexpr TermCell kErased{0, kBlack, kBlack, false};

// The colours a cell is drawn in, colour by colour: a glyph's colours and blink on a
// background, or a blank's background alone.
struct Look {
  bool blank;
  Rgb fg, bg;
  bool blink;
  bool Takes(const TermCell& c) const {
    if (!(c.bg == bg)) return false;
    return IsBlank(c.glyph) || (!blank && c.fg == fg && c.blink == blink);
  }
};

// The looks the changed cells of a frame are drawn in, in the order they are drawn: the
// colours in force first (they cost nothing to start with), then those of each glyph in
// reading order, then those of each blank no look before takes. Each cell goes with the
// first look that takes it.
class Looks {
 public:
  Looks(const SgrPen& pen, const TermScreen& target, const std::vector<Place>& changed) {
    if (pen.fg && pen.bg && pen.blink) looks_.push_back({false, *pen.fg, *pen.bg, *pen.blink});
    for (const Place& at : changed) {
      const TermCell& t = target.cells[at.index];
      if (IsBlank(t.glyph) || FirstTaking(t) >= 0) continue;
      Add({false, t.fg, t.bg, t.blink});
    }
    for (const Place& at : changed) {
      const TermCell& t = target.cells[at.index];
      if (FirstTaking(t) >= 0) continue;
      Add({true, kBlack, t.bg, false});
    }
  }

  std::size_t size() const { return looks_.size(); }

  // The changed cells of each look, look after look, each in reading order.
  std::vector<std::vector<Place>> Sorted(const TermScreen& target,
                                         const std::vector<Place>& changed) {
    std::vector<std::vector<Place>> by_look(looks_.size());
    for (const Place& at : changed) {
      by_look[static_cast<std::size_t>(FirstTaking(target.cells[at.index]))].push_back(at);
    }
    return by_look;
  }

 private:
  // The first look that takes a cell, or -1. Cells come in runs of one look, words with
  // blanks between them: the last answer for a blank and for a glyph is kept while the
  // looks stay as they are.
  int FirstTaking(const TermCell& t) {
    Asked& last = asked_[IsBlank(t.glyph) ? 1 : 0];
    if (last.cell != nullptr && SameColours(*last.cell, t)) return last.answer;
    last.cell = &t;
    last.answer = -1;
    for (std::size_t l = 0; l < looks_.size() && last.answer < 0; ++l) {
      if (looks_[l].Takes(t)) last.answer = static_cast<int>(l);
    }
    return last.answer;
  }

  void Add(const Look& look) {
    looks_.push_back(look);
    asked_[0] = asked_[1] = Asked{};
  }

  struct Asked {
    const TermCell* cell = nullptr;
    int answer = -1;
  };
  std::vector<Look> looks_;
  Asked asked_[2];  // for a glyph, for a blank
};

}  // namespace

std::string ClearAllBytes(ColourDepth depth, const TerminalCapabilities& can) {
  std::string params = "0";
  AppendBackground(params, depth, kBlack);
  return "\x1b[" + params + (can.erase_display ? "m\x1b[2J" : "m");
}

std::string RegionSequence(int top, int bottom) {
  std::string s = "\x1b[";
  if (top != 0) AppendNumber(s, top + 1);
  s += ';';
  AppendNumber(s, bottom + 1);
  s += 'r';
  return s;
}

void Painter::ClearAll() {
  out_ += ClearAllBytes(depth_, can_);
  s_.pen = {std::nullopt, kBlack, false};
  const bool black = ErasesInBlack() && can_.erase_display;
  std::fill(s_.shown.cells.begin(), s_.shown.cells.end(), black ? TermScreen::kOutside : kErased);
  if (!black) WriteOutside(0, s_.shown.rows - 1);
}

// Rows moved as a block.

void Painter::ScrollBytes(int top, int bottom, int k, ScrollWay way) {
  SetBackground(kBlack);
  if (way == ScrollWay::kRegion || way == ScrollWay::kRegionEdge) {
    SetRegion(top, bottom);
  } else {
    WholeScreen();
  }
  s_.moved_top = top;
  s_.moved_bottom = bottom;
  MoveRows(top, bottom, k, way);
  WriteBroughtIn(top, bottom, k);
}

void Painter::MoveRows(int top, int bottom, int k, ScrollWay way) {
  const int n = k > 0 ? k : -k;
  const int column = s_.cursor_column >= 0 ? s_.cursor_column : 0;
  switch (way) {
    case ScrollWay::kRegion:
      out_ += k > 0 ? Csi(n, 'S') : Csi(n, 'T');
      break;
    case ScrollWay::kRegionEdge:
      FeedAt(column, k > 0 ? bottom : top, k);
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
      FeedAtScreenEdge(column, bottom, k);
      break;
  }
}

void Painter::WriteBroughtIn(int top, int bottom, int k) {
  if (ErasesInBlack()) return;
  const int n = k > 0 ? k : -k;
  if (k > 0) {
    WriteOutside(bottom - n + 1, bottom);
  } else {
    WriteOutside(top, top + n - 1);
  }
}

void Painter::SetRegion(int top, int bottom) {
  if (s_.region_top == top && s_.region_bottom == bottom) return;
  out_ += RegionSequence(top, bottom);
  s_.region_top = top;
  s_.region_bottom = bottom;
  s_.cursor_column = 0;
  s_.cursor_row = 0;
}

void Painter::FeedAt(int column, int row, int k) {
  MoveTo(column, row);
  if (k > 0) {
    out_.append(static_cast<std::size_t>(k), '\n');
  } else {
    for (int i = 0; i < -k; ++i) out_ += "\x1bM";
  }
}

void Painter::FeedAtScreenEdge(int column, int bottom, int k) {
  const int n = k > 0 ? k : -k;
  const int last_row = s_.shown.rows - 1;
  if (k > 0) {
    FeedAt(column, last_row, k);
    if (bottom < last_row) {
      MoveTo(0, bottom - n + 1);
      out_ += Csi(n, 'L');
    }
  } else {
    if (bottom < last_row) {
      MoveTo(0, bottom - n + 1);
      out_ += Csi(n, 'M');
    }
    FeedAt(column, 0, k);
  }
}

bool Painter::CanScroll(int top, int bottom, int k, ScrollWay way) const {
  const int last_row = s_.shown.rows - 1;
  switch (way) {
    case ScrollWay::kRegion:
      return can_.scroll_region && can_.scroll_lines;
    case ScrollWay::kRegionEdge:
      return can_.scroll_region && (k > 0 || can_.reverse_index);
    case ScrollWay::kLines:
      return can_.insert_delete_lines;
    case ScrollWay::kEdge:
      // Feeding lines at the screen's edge moves every row above the block too.
      return top == 0 && (k > 0 || can_.reverse_index) &&
             (bottom == last_row || can_.insert_delete_lines);
  }
  return false;
}

void Painter::ScrollCells(int top, int bottom, int k) {
  TermScreen& sh = s_.shown;
  const auto row_begin = [&sh](int r) {
    return sh.cells.begin() + static_cast<std::ptrdiff_t>(r - sh.top) * sh.width;
  };
  if (k > 0) {
    std::copy(row_begin(top + k), row_begin(bottom + 1), row_begin(top));
    std::fill(row_begin(bottom + 1 - k), row_begin(bottom + 1), Erased());
  } else {
    std::copy_backward(row_begin(top), row_begin(bottom + 1 + k), row_begin(bottom + 1));
    std::fill(row_begin(top), row_begin(top - k), Erased());
  }
}

const TermCell& Painter::Erased() const {
  return ErasesInBlack() ? TermScreen::kOutside : kErased;
}

// The cells, cell by cell or colour by colour.

void Painter::Limit(std::size_t limit, std::size_t pending) {
  limit_ = limit;
  pending_ = pending;
  out_.reserve(out_.size() + 2 * pending + 256);
}

bool Painter::Diff(const TermScreen& target) {
  for (int r = target.top; r < target.top + target.height; ++r) {
    if (!DiffRow(target, r)) return false;
  }
  return true;
}

bool Painter::DiffRow(const TermScreen& target, int r) {
  const TermCell* want = target.area_row(r);
  const TermCell* have = s_.shown.area_row(r);
  if (SameCells(have, want, target.width)) return true;
  int i = 0;
  while (i < target.width) {
    if (LooksSame(have[i], want[i])) {
      ++i;
      continue;
    }
    const int c = target.left + i;
    const int erased = want[i].glyph == ' ' ? TryErase(target, c, r) : 0;
    if (erased > 0) {
      i += erased;
      continue;
    }
    MoveTo(c, r);
    Put(want[i]);
    if (OverLimit()) return false;
    ++i;
  }
  return true;
}

bool Painter::DiffByColour(const TermScreen& target) {
  const std::vector<Place> changed = ChangedPlaces(target);
  Looks looks(s_.pen, target, changed);
  if (looks.size() < 2) return false;
  const std::vector<std::vector<Place>> by_look = looks.Sorted(target, changed);
  for (const std::vector<Place>& places : by_look) {
    if (!DrawInReadingOrder(target, places)) return false;
  }
  return true;
}

std::vector<Place> Painter::ChangedPlaces(const TermScreen& target) const {
  std::vector<Place> changed;
  for (int r = target.top; r < target.top + target.height; ++r) {
    const TermCell* want = target.area_row(r);
    const TermCell* have = s_.shown.area_row(r);
    if (SameCells(have, want, target.width)) continue;
    const std::size_t first = static_cast<std::size_t>(want - target.cells.data());
    for (int i = 0; i < target.width; ++i) {
      if (!LooksSame(have[i], want[i])) changed.push_back({target.left + i, r, first + i});
    }
  }
  return changed;
}

bool Painter::DrawInReadingOrder(const TermScreen& target, const std::vector<Place>& places) {
  int done_row = -1, done_column = 0;  // cells before this one are drawn
  for (const Place& at : places) {
    if (at.row == done_row && at.column < done_column) continue;
    const TermCell& t = target.cells[at.index];
    if (LooksSame(s_.shown.cells[at.index], t)) continue;
    const int erased = t.glyph == ' ' ? TryErase(target, at.column, at.row) : 0;
    if (erased > 0) {
      done_row = at.row;
      done_column = at.column + erased;
      continue;
    }
    MoveTo(at.column, at.row);
    Put(t);
    if (OverLimit()) return false;
  }
  return true;
}

bool Painter::FirstToDraw(const TermScreen& target, int& column, int& row) const {
  for (row = target.top; row < target.top + target.height; ++row) {
    const TermCell* want = target.area_row(row);
    const TermCell* have = s_.shown.area_row(row);
    if (SameCells(have, want, target.width)) continue;
    for (int i = 0; i < target.width; ++i) {
      if (!LooksSame(have[i], want[i])) {
        column = target.left + i;
        return true;
      }
    }
  }
  return false;
}

void Painter::WriteOutside(int from, int to) {
  const TermScreen& sh = s_.shown;
  for (int r = from; r <= to; ++r) {
    const bool in_area = r >= sh.top && r < sh.top + sh.height;
    WriteBlack(0, in_area ? sh.left : sh.columns, r);
    if (in_area) WriteBlack(sh.left + sh.width, sh.columns, r);
  }
}

void Painter::WriteBlack(int from, int to, int r) {
  if (from >= to) return;
  MoveTo(from, r);
  SetBackground(kBlack);
  out_.append(static_cast<std::size_t>(to - from), ' ');
  s_.cursor_column = to < s_.shown.columns ? to : -1;  // as Put leaves it
}

// Runs of blanks erased.

Painter::BlankRun Painter::BlankRunFrom(const TermScreen& target, int c, int r) const {
  const TermCell* want = target.area_row(r) - target.left;  // indexed by column
  const TermCell* have = s_.shown.area_row(r) - target.left;
  const TermCell& first = want[c];
  const int right = target.left + target.width;
  BlankRun run{c, 0, c};
  while (run.end < right && want[run.end].glyph == ' ' && want[run.end].bg == first.bg) {
    if (!LooksSame(have[run.end], want[run.end])) {
      ++run.changed;
      run.last_changed = run.end;
    }
    ++run.end;
  }
  return run;
}

bool Painter::ChangedFrom(const TermScreen& target, int c, int r) const {
  const TermCell* want = target.area_row(r) - target.left;  // indexed by column
  const TermCell* have = s_.shown.area_row(r) - target.left;
  bool changed = false;
  for (int k = c; k < target.left + target.width && !changed; ++k) {
    changed = !LooksSame(have[k], want[k]);
  }
  return changed;
}

int Painter::TryErase(const TermScreen& target, int c, int r) {
  const TermCell& first = target.area_row(r)[c - target.left];
  if (first.glyph != ' ') return 0;
  const BlankRun run = BlankRunFrom(target, c, r);
  // No erase is shorter than three bytes.
  if (run.changed <= 3) return 0;
  const bool more_after = ChangedFrom(target, run.end, r);
  // Erasing to the end of the line reaches past the area, where all is black.
  const int right = target.left + target.width;
  const bool to_edge = run.end == right && (right == target.columns || first.bg == kBlack);
  if (!ErasesInBlack() || !(to_edge ? can_.erase_line : can_.erase_characters)) return 0;
  const int n = run.last_changed - c + 1;
  const std::string sequence = to_edge ? std::string("\x1b[K") : Csi(n, 'X');
  // Erasing leaves the cursor where it was, so what follows needs a move past the run.
  const std::size_t erase_cost = sequence.size() + (more_after ? 4 : 0);
  if (erase_cost >= static_cast<std::size_t>(run.changed)) return 0;
  MoveTo(c, r);
  SetBackground(first.bg);
  out_ += sequence;
  const int last = to_edge ? right - 1 : run.last_changed;
  for (int k = c; k <= last; ++k) s_.shown.cell(k, r) = TermCell{' ', kBlack, first.bg, false};
  return last - c + 1;
}

// Colours, glyphs and the cursor.

void Painter::SetBackground(const Rgb& bg) {
  if (s_.pen.bg == bg) return;
  std::string params;
  AppendBackground(params, depth_, bg);
  out_ += "\x1b[" + params + "m";
  s_.pen.bg = bg;
}

void Painter::SetPen(const TermCell& cell) {
  const auto colours = [this](std::string& params, const Rgb& c, bool background) {
    AppendColour(params, depth_, c, background);
  };
  s_.pen.Take(out_, cell, colours, SgrPen::BlinkAt::kBeforeBackground);
}

void Painter::Put(const TermCell& cell) {
  if (!IsBlank(cell.glyph) && pending_ > 0) --pending_;
  SetPen(cell);
  AppendGlyph(out_, glyphs_, cell.glyph, s_.charset);
  s_.shown.cell(s_.cursor_column, s_.cursor_row) = cell;
  // Autowrap is off: at the last column the cursor stays, but terminals differ on where
  // exactly, so its column is taken as unknown.
  s_.cursor_column = s_.cursor_column + 1 < s_.shown.columns ? s_.cursor_column + 1 : -1;
}

bool Painter::Reprintable(const TermCell& cell) const {
  return cell.glyph != kErased.glyph && s_.pen.Shows(cell);
}

void Painter::WholeScreen() {
  if (s_.region_top < 0) return;
  out_ += "\x1b[r";  // this homes the cursor
  s_.region_top = s_.region_bottom = -1;
  s_.cursor_column = 0;
  s_.cursor_row = 0;
}

void Painter::PlaceCursor(const TermScreen& target) {
  if (target.cursor_visible) {
    MoveTo(target.cursor_column, target.cursor_row);
    if (s_.cursor_shown != true) out_ += kShowCursor;
    s_.cursor_shown = true;
  } else {
    if (s_.cursor_shown != false) out_ += kHideCursor;
    s_.cursor_shown = false;
  }
}

void Painter::MoveTo(int c, int r) {
  if (s_.cursor_column == c && s_.cursor_row == r) return;
  AppendMove(c, r);
  s_.cursor_column = c;
  s_.cursor_row = r;
}

CursorMove Painter::PlanMove(int c, int r) const {
  const CursorPlace from = CursorAt();
  return PlanCursorMove(from, c, r, can_,
                        MayWriteAgain(from, c, r) ? AgainBytes(c, r) : std::nullopt);
}

std::optional<std::size_t> Painter::AgainBytes(int c, int r) const {
  std::size_t again = 0;
  for (int k = s_.cursor_column; k < c; ++k) {
    const TermCell& cell = s_.shown.at(k, r);
    const GlyphSet::Form form = glyphs_[cell.glyph];
    if (!Reprintable(cell) || NeedsShift(glyphs_, form, s_.charset)) return std::nullopt;
    again += form.bytes.size();
  }
  return again;
}

void Painter::AppendMove(int c, int r) {
  const CursorMove move = PlanMove(c, r);
  AppendCursorMove(out_, move, CursorAt(), c, r);
  if (move.horizontal != CursorMove::Horizontal::kAgain) return;
  for (int k = s_.cursor_column; k < c; ++k) out_ += glyphs_[s_.shown.at(k, r).glyph].bytes;
}

}  // namespace rivex

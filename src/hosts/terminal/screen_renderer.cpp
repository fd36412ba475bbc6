#include "hosts/terminal/screen_renderer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "hosts/terminal/painter.h"
#include "platform/machine.h"

namespace rivex {

namespace {

constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// The bytes of a cell taken as one word that hold its glyph (byte 0) and its background
// (bytes 4 to 6).
static_assert(offsetof(TermCell, glyph) == 0 && offsetof(TermCell, fg) == 1 &&
              offsetof(TermCell, bg) == 4 && offsetof(TermCell, blink) == 7);
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kGlyphAndBackground = 0x00FFFFFF000000FFull;
// And those of its foreground and background (bytes 1 to 6).
constexpr std::uint64_t kColours = 0x00FFFFFFFFFFFF00ull;

// A key of how a row looks: rows that look the same have the same key. `uniform` tells
// whether every cell of the row looks like its first.
std::uint64_t RowKey(const TermScreen& s, int row, bool& uniform) {
  // Four hashes side by side, one for every fourth cell, so that they do not wait on each
  // other; a key only picks rows to compare, so it need not be strong.
  std::uint64_t lanes[4] = {1469598103934665603ull, 1469598103934665603ull ^ 1,
                            1469598103934665603ull ^ 2, 1469598103934665603ull ^ 3};
  const TermCell* cells = s.area_row(row);
  const TermCell& first = cells[0];
  uniform = true;
  for (int i = 0; i < s.width; ++i) {
    const TermCell& cell = cells[i];
    if (!LooksSame(cell, first)) uniform = false;
    // The cell as one word, with what a blank does not show (its foreground and blink)
    // left out.
    std::uint64_t word;
    std::memcpy(&word, &cell, sizeof word);
    if (IsBlank(cell.glyph)) word &= kGlyphAndBackground;
    std::uint64_t& h = lanes[i & 3];
    h = (h ^ word) * 1099511628211ull;
  }
  return lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
}

// Two rows of screens of the same geometry.
bool RowsLookSame(const TermScreen& a, int row_a, const TermScreen& b, int row_b) {
  const TermCell* cells_a = a.area_row(row_a);
  const TermCell* cells_b = b.area_row(row_b);
  if (SameCells(cells_a, cells_b, a.width)) return true;
  for (int i = 0; i < a.width; ++i) {
    if (!LooksSame(cells_a[i], cells_b[i])) return false;
  }
  return true;
}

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

// A way of drawing a frame, by how it gets the terminal ready for the cells: nothing moved,
// rows top..bottom moved up by k (down when k < 0), or all cleared first.
struct Way {
  enum class Kind { kAsShown, kMoved, kClearedFirst };
  Kind kind = Kind::kAsShown;
  int top = 0, bottom = 0, k = 0;  // kMoved only
};

// The ways worth trying from what is shown to `target`, in the order they are tried: of two
// that cost the same, the first is kept.
std::vector<Way> WaysToTry(const ScreenRenderer::State& state, const TermScreen& target) {
  int first = 0, last = -1;
  ChangedRows(state.shown, target, first, last);
  if (last <= first) return {{Way::Kind::kAsShown}};
  std::vector<Way> ways;
  const auto moved = [&ways](int top, int bottom, int k) {
    ways.push_back({Way::Kind::kMoved, top, bottom, k});
  };
  // The rows that last moved as a block may move again as that block, though the rows that
  // match say less (a blank row at one end): what moves wrong is then drawn.
  const int moved_top = state.moved_top, moved_bottom = state.moved_bottom;
  const bool again = moved_top >= 0 && moved_top <= first && last <= moved_bottom;
  for (const Shift& s : FindShifts(state.shown, target)) {
    moved(s.top, s.bottom, s.k);
    const int n = s.k > 0 ? s.k : -s.k;
    if (again && (moved_top != s.top || moved_bottom != s.bottom) &&
        n <= moved_bottom - moved_top) {
      moved(moved_top, moved_bottom, s.k);
    }
  }
  // The changed block blanked in one scroll, for rows that change completely.
  moved(first, last, last - first + 1);
  if (again && (moved_top != first || moved_bottom != last)) {
    moved(moved_top, moved_bottom, moved_bottom - moved_top + 1);
  }
  ways.push_back({Way::Kind::kAsShown});
  ways.push_back({Way::Kind::kClearedFirst});
  return ways;
}

// The terminal got ready for the cells by a way: its state and bytes, and what it is taken
// to cost less than its bytes.
struct Candidate {
  ScreenRenderer::State state;
  std::string bytes;
  std::size_t discount = 0;
};

// The search for the shortest bytes to a frame: every way is drawn on a copy of the state,
// cell by cell and colour by colour, and the shortest kept. A way is passed over once it is
// sure to lose: each cell still to draw that shows a glyph takes a byte at least.
class FrameSearch {
 public:
  FrameSearch(const ScreenRenderer::State& state, const TermScreen& target, ColourDepth depth,
              const GlyphSet& glyphs, const TerminalCapabilities& can, bool exhaustive)
      : state_(state),
        target_(target),
        depth_(depth),
        glyphs_(glyphs),
        can_(can),
        exhaustive_(exhaustive),
        blank_row_(static_cast<std::size_t>(target.width), TermScreen::kOutside) {}

  void Try(const Way& way) {
    const std::size_t pending = Pending(way);
    if (!CouldWin(Before(way) + pending)) return;
    std::optional<Candidate> candidate = Prepared(way);
    if (candidate) Draw(std::move(*candidate), pending);
  }

  // The shortest of the ways tried; a frame always has one, as shown.
  Candidate TakeBest() { return std::move(*best_); }

 private:
  std::optional<Candidate> Prepared(const Way& way) const {
    switch (way.kind) {
      case Way::Kind::kAsShown:
        return AsShown();
      case Way::Kind::kMoved:
        return Moved(way.top, way.bottom, way.k);
      case Way::Kind::kClearedFirst:
        return ClearedFirst();
    }
    return std::nullopt;
  }

  // Drawing over what the terminal shows, nothing moved.
  Candidate AsShown() const { return {state_, {}, 0}; }

  // All cleared first: then every cell with a glyph is drawn.
  Candidate ClearedFirst() const {
    Candidate c{state_, {}, 0};
    On(c).ClearAll();
    c.discount = Discount(c.state);
    return c;
  }

  // The rows moved as a block. Ways of moving the same rows leave the same cells: only the
  // one that costs least up to the first cell to draw goes on to draw them; none where the
  // terminal has no way.
  std::optional<Candidate> Moved(int top, int bottom, int k) const {
    Candidate moved{state_, {}, 0};
    On(moved).ScrollCells(top, bottom, k);
    int column = 0, row = 0;
    const bool draws = On(moved).FirstToDraw(target_, column, row);
    std::optional<ScreenRenderer::Modes> best_modes;
    std::string bytes, best_bytes;
    std::size_t least = 0;
    for (const ScrollWay way :
         {ScrollWay::kRegion, ScrollWay::kRegionEdge, ScrollWay::kLines, ScrollWay::kEdge}) {
      static_cast<ScreenRenderer::Modes&>(moved.state) = state_;
      bytes.clear();
      Painter painter(moved.state, bytes, depth_, glyphs_, can_);
      if (!painter.CanScroll(top, bottom, k, way)) continue;
      painter.ScrollBytes(top, bottom, k, way);
      std::size_t cost = bytes.size() - Discount(moved.state);
      if (draws) cost += painter.MoveCost(column, row);
      if (!best_modes || cost < least) {
        best_modes = moved.state;
        best_bytes = bytes;
        least = cost;
      }
    }
    if (!best_modes) return std::nullopt;
    static_cast<ScreenRenderer::Modes&>(moved.state) = *best_modes;
    moved.bytes = std::move(best_bytes);
    moved.discount = Discount(moved.state);
    return moved;
  }

  // Draws the cells of `target` over a prepared way both ways, and keeps what is shorter
  // than the best so far.
  void Draw(Candidate&& prepared, std::size_t pending) {
    if (prepared.bytes.size() + pending >= Limit(prepared)) return;
    Candidate by_colour = prepared;
    Painter diff = On(prepared);
    diff.Limit(Limit(prepared), pending);
    if (diff.Diff(target_)) Keep(prepared);
    Painter colours = On(by_colour);
    colours.Limit(Limit(by_colour), pending);
    if (colours.DiffByColour(target_)) Keep(by_colour);
  }

  // The bytes at which drawing over `c` is sure to lose to the best so far.
  std::size_t Limit(const Candidate& c) const {
    return best_ && !exhaustive_ ? best_cost_ + c.discount : std::string::npos;
  }

  void Keep(Candidate& drawn) {
    const std::size_t cost = drawn.bytes.size() - drawn.discount;
    if (best_ && cost >= best_cost_) return;
    best_ = std::move(drawn);
    best_cost_ = cost;
  }

  // Whether a way sure to write `least` bytes may still be the shortest.
  bool CouldWin(std::size_t least) const { return !best_ || exhaustive_ || least < best_cost_; }

  // The bytes a way is sure to write before its cells.
  std::size_t Before(const Way& way) const {
    return way.kind == Way::Kind::kClearedFirst ? ClearAllBytes(depth_, can_).size() : 0;
  }

  // The cells still to draw that show a glyph once the way has got the terminal ready.
  std::size_t Pending(const Way& way) const {
    switch (way.kind) {
      case Way::Kind::kAsShown:
        return GlyphsLeft(0, 0, 0);
      case Way::Kind::kMoved:
        return GlyphsLeft(way.top, way.bottom, way.k);
      case Way::Kind::kClearedFirst:
        return static_cast<std::size_t>(
            std::count_if(target_.cells.begin(), target_.cells.end(),
                          [](const TermCell& c) { return !IsBlank(c.glyph); }));
    }
    return 0;
  }

  // Those of a row of `target` over `have`.
  std::size_t RowGlyphsToDraw(const TermCell* have, int r) const {
    const TermCell* want = target_.area_row(r);
    if (SameCells(have, want, target_.width)) return 0;
    std::size_t pending = 0;
    for (int i = 0; i < target_.width; ++i) {
      if (!IsBlank(want[i].glyph) && !LooksSame(have[i], want[i])) ++pending;
    }
    return pending;
  }

  // Those over the whole of what is shown, once rows top..bottom have moved up by k (down
  // when k < 0), the rows they uncover blank; k = 0 moves nothing.
  std::size_t GlyphsLeft(int top, int bottom, int k) const {
    std::size_t pending = 0;
    for (int r = target_.top; r < target_.top + target_.height; ++r) {
      const bool moves = k != 0 && r >= top && r <= bottom;
      const bool from_block = r + k >= top && r + k <= bottom;
      const TermCell* have = !moves       ? state_.shown.area_row(r)
                             : from_block ? state_.shown.area_row(r + k)
                                          : blank_row_.data();
      pending += RowGlyphsToDraw(have, r);
    }
    return pending;
  }

  // A region set for rows that moved as a block before is paid once and then saves bytes on
  // every move of them: it is not counted against this frame.
  std::size_t Discount(const ScreenRenderer::Modes& s) const {
    const bool new_region = s.region_top >= 0 && (s.region_top != state_.region_top ||
                                                  s.region_bottom != state_.region_bottom);
    if (new_region && s.region_top == state_.moved_top && s.region_bottom == state_.moved_bottom) {
      return RegionSequence(s.region_top, s.region_bottom).size();
    }
    return 0;
  }

  Painter On(Candidate& c) const { return Painter(c.state, c.bytes, depth_, glyphs_, can_); }

  const ScreenRenderer::State& state_;
  const TermScreen& target_;
  ColourDepth depth_;
  const GlyphSet& glyphs_;
  const TerminalCapabilities& can_;
  bool exhaustive_;
  const std::vector<TermCell> blank_row_;
  std::optional<Candidate> best_;
  std::size_t best_cost_ = 0;
};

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
  // Cells come in runs of the same colours: the colours of the cell before are tried first,
  // both at once, each cell taken as one word.
  bool any = false;
  std::uint64_t from = 0, to = 0;
  for (TermCell& cell : shown.cells) {
    std::uint64_t word;
    std::memcpy(&word, &cell, sizeof word);
    if (!any || (word & kColours) != from) {
      any = true;
      from = word & kColours;
      TermCell converted = cell;
      converted.fg = look_up(cell.fg).fg;
      converted.bg = look_up(cell.bg).bg;
      std::memcpy(&to, &converted, sizeof to);
      to &= kColours;
    }
    word = (word & ~kColours) | to;
    std::memcpy(&cell, &word, sizeof word);
  }
  return shown;
}

namespace {

// A screen drawn in direct colours whose colours could be taken for palette entries: the
// few values that would be (only a picture averaged from its pixels can give them) are made
// one step darker in red, which no eye tells apart.
TermScreen ClearOfPaletteEntries(const TermScreen& target) {
  const auto is_entry = [](const TermCell& c) {
    return PaletteEntryOf(c.fg).has_value() || PaletteEntryOf(c.bg).has_value();
  };
  if (std::none_of(target.cells.begin(), target.cells.end(), is_entry)) return target;
  TermScreen clear = target;
  for (TermCell& cell : clear.cells) {
    if (PaletteEntryOf(cell.fg)) cell.fg.r = 0;
    if (PaletteEntryOf(cell.bg)) cell.bg.r = 0;
  }
  return clear;
}

}  // namespace

std::string ScreenRenderer::Render(const TermScreen& wanted, std::string_view picture,
                                   const PaletteColours* palette,
                                   std::span<const Rgb> picture_mixes) {
  if (palette != nullptr || !picture_mixes.empty()) {
    // The palette's entries are set in 24 bits at every depth; cells in direct colours (the
    // black around the text screen) are as the depth shows them.
    std::string changes;
    if (palette != nullptr) AppendPaletteChanges(changes, palette_, *palette);
    AppendPictureChanges(changes, palette_, picture_mixes);
    most_picture_mixes_ = std::max(most_picture_mixes_, static_cast<int>(picture_mixes.size()));
    return RenderShown(depth_ == ColourDepth::kTrueColour ? wanted : InShownColours(wanted, depth_),
                       picture, std::move(changes));
  }
  const TermScreen& direct = ClearOfPaletteEntries(wanted);
  if (depth_ == ColourDepth::k16) {
    // Direct colours at 16 are the first 16 entries: set back to the colours they are taken
    // to have, wherever a text screen has set them.
    std::string changes;
    if (std::any_of(palette_.begin(), palette_.begin() + kPaletteEntries,
                    [](const auto& e) { return e.has_value(); })) {
      AppendPaletteChanges(changes, palette_, AnsiColours());
    }
    return RenderShown(InShownColours(direct, depth_), picture, std::move(changes));
  }
  if (depth_ != ColourDepth::kTrueColour)
    return RenderShown(InShownColours(direct, depth_), picture);
  return RenderShown(direct, picture);
}

std::string ScreenRenderer::RenderShown(const TermScreen& target, std::string_view picture,
                                        std::string palette_changes) {
  std::string out = std::move(palette_changes);
  if (!valid_ || !state_.shown.SameGeometry(target)) StartCleared(target, out);
  FrameSearch search(state_, target, depth_, glyphs_, capabilities_, exhaustive);
  for (const Way& way : WaysToTry(state_, target)) search.Try(way);
  Candidate best = search.TakeBest();
  state_ = std::move(best.state);
  out += best.bytes;
  if (!picture.empty()) {
    // A picture is placed, and a sixel one scrolls, as on the whole screen.
    Painter(state_, out, depth_, glyphs_, capabilities_).WholeScreen();
    out += picture;
    state_.cursor_column = -1;
    state_.cursor_row = -1;
  }
  Painter(state_, out, depth_, glyphs_, capabilities_).PlaceCursor(target);
  region_left_set_ = state_.region_top >= 0;
  if (out.empty()) return out;
  return std::string(kBeginUpdate) + out + std::string(kEndUpdate);
}

void ScreenRenderer::StartCleared(const TermScreen& target, std::string& out) {
  if (region_left_set_) out += "\x1b[r";
  state_ = State{};
  state_.shown =
      TermScreen(target.columns, target.rows, target.left, target.top, target.width, target.height);
  Painter(state_, out, depth_, glyphs_, capabilities_).ClearAll();
  out += kHideCursor;
  state_.cursor_shown = false;
  valid_ = true;
}

std::string FinalScreenBytes(const Frame& frame, ColourDepth depth, const GlyphSet& glyphs) {
  std::vector<GlyphCell> cells = TextScreenCells(frame);
  for (GlyphCell& cell : cells) {
    cell.fg = ShownColour(depth, cell.fg);
    cell.bg = ShownBackground(depth, cell.bg);
  }
  const SgrColourWriter colours = [depth](std::string& params, const Rgb& c, bool background) {
    AppendColour(params, depth, c, background);
  };
  CharsetState charset{false, false};  // as the way out leaves them
  const GlyphWriter write = [&](std::string& out, std::uint8_t code) {
    AppendGlyph(out, glyphs, code, charset);
  };
  // Every cell is written, the black blanks too: erased cells would take the terminal's own
  // background. Autowrap is off meanwhile, so that a terminal narrower than 80 columns cuts
  // the rows instead of folding them; then it is the user's again, as the way out left it:
  // saved first (XTSAVE) and restored at the end, set on before that where no terminal keeps
  // saved modes, as most start.
  std::string out = "\x1b[?7s\x1b[?7l";
  out += SgrRows(cells, kScreenColumns, "\r\n", colours, write);
  AppendNormalCharsets(out, charset);
  return out + "\x1b[?7h\x1b[?7r";
}

}  // namespace rivex

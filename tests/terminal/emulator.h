// A real terminal emulator (libvterm) to feed the terminal host's bytes into and read the
// screen back from, cell by cell.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/look/cp437.h"
#include "hosts/look/screen_look.h"
#include "platform/host.h"

namespace rivex::testing {

class Emulator {
 public:
  struct Cell {
    char32_t ch = ' ';
    Rgb fg{}, bg{};
    bool default_fg = false, default_bg = false;
    bool blink = false, bold = false;
    int fg_index = -1, bg_index = -1;  // a palette entry set by number, else -1
  };

  // `utf8` off: a terminal of 8-bit characters, as in a locale of another set.
  Emulator(int columns, int rows, bool utf8 = true) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursor_visible_ = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }
  // The colours of cells written or erased with none set, as a terminal started with those
  // settings has them: its screen starts again, blank in them.
  void SetDefaultColours(const Rgb& fg, const Rgb& bg) {
    VTermColor f, b;
    vterm_color_rgb(&f, fg.r, fg.g, fg.b);
    vterm_color_rgb(&b, bg.r, bg.g, bg.b);
    vterm_state_set_default_colors(vterm_obtain_state(vt_), &f, &b);
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  Cell At(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    Cell cell;
    cell.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    // The line-drawing set's "less or equal" and "greater or equal" come in slanted forms.
    if (cell.ch == U'⩽') cell.ch = U'≤';
    if (cell.ch == U'⩾') cell.ch = U'≥';
    cell.default_fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
    cell.default_bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
    if (VTERM_COLOR_IS_INDEXED(&c.fg) && !cell.default_fg) cell.fg_index = c.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&c.bg) && !cell.default_bg) cell.bg_index = c.bg.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &c.fg);
    vterm_screen_convert_color_to_rgb(screen_, &c.bg);
    cell.fg = {c.fg.rgb.red, c.fg.rgb.green, c.fg.rgb.blue};
    cell.bg = {c.bg.rgb.red, c.bg.rgb.green, c.bg.rgb.blue};
    cell.blink = c.attrs.blink;
    cell.bold = c.attrs.bold;
    return cell;
  }
  std::u32string Row(int row, int from, int count) const {
    std::u32string s;
    for (int c = from; c < from + count; ++c) s += At(c, row).ch;
    return s;
  }
  bool cursor_visible() const { return cursor_visible_; }
  void CursorAt(int& column, int& row) const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    column = pos.col;
    row = pos.row;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// A terminal without back-colour erase, as GNU screen is: libvterm reads the bytes, and
// every cell it erases, clears or scrolls in takes the terminal's own default colours
// rather than the background in force.
class EmulatorWithoutBce {
 public:
  using Cell = Emulator::Cell;

  EmulatorWithoutBce(int columns, int rows, bool utf8 = true)
      : vt_(vterm_new(rows, columns)),
        columns_(columns),
        cells_(static_cast<std::size_t>(columns) * rows, Erased()) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    state_ = vterm_obtain_state(vt_);
    callbacks_.putglyph = [](VTermGlyphInfo* info, VTermPos pos, void* user) {
      static_cast<EmulatorWithoutBce*>(user)->Put(info->chars[0], pos);
      return 1;
    };
    callbacks_.moverect = [](VTermRect dest, VTermRect src, void* user) {
      static_cast<EmulatorWithoutBce*>(user)->Move(dest, src);
      return 1;
    };
    callbacks_.erase = [](VTermRect rect, int, void* user) {
      auto* self = static_cast<EmulatorWithoutBce*>(user);
      for (int r = rect.start_row; r < rect.end_row; ++r) {
        for (int c = rect.start_col; c < rect.end_col; ++c) self->at(c, r) = Erased();
      }
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<EmulatorWithoutBce*>(user)->cursor_visible_ = value->boolean;
      return 1;
    };
    vterm_state_set_callbacks(state_, &callbacks_, this);
    vterm_state_reset(state_, 1);
  }
  ~EmulatorWithoutBce() { vterm_free(vt_); }
  EmulatorWithoutBce(const EmulatorWithoutBce&) = delete;
  EmulatorWithoutBce& operator=(const EmulatorWithoutBce&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  Cell At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row) * columns_ + column];
  }
  bool cursor_visible() const { return cursor_visible_; }
  void CursorAt(int& column, int& row) const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    column = pos.col;
    row = pos.row;
  }

 private:
  static Cell Erased() {
    Cell cell;
    cell.default_fg = cell.default_bg = true;
    return cell;
  }
  Cell& at(int column, int row) {
    return cells_[static_cast<std::size_t>(row) * columns_ + column];
  }
  Rgb PenColour(VTermAttr attr, bool& is_default) const {
    VTermValue value{};
    vterm_state_get_penattr(state_, attr, &value);
    is_default = attr == VTERM_ATTR_FOREGROUND ? VTERM_COLOR_IS_DEFAULT_FG(&value.color)
                                               : VTERM_COLOR_IS_DEFAULT_BG(&value.color);
    vterm_state_convert_color_to_rgb(state_, &value.color);
    return {value.color.rgb.red, value.color.rgb.green, value.color.rgb.blue};
  }
  void Put(std::uint32_t ch, VTermPos pos) {
    Cell& cell = at(pos.col, pos.row);
    cell.ch = ch == 0 ? U' ' : static_cast<char32_t>(ch);
    cell.fg = PenColour(VTERM_ATTR_FOREGROUND, cell.default_fg);
    cell.bg = PenColour(VTERM_ATTR_BACKGROUND, cell.default_bg);
    VTermValue value{};
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &value);
    cell.blink = value.boolean;
    vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &value);
    cell.bold = value.boolean;
  }
  void Move(VTermRect dest, VTermRect src) {
    const std::vector<Cell> before = cells_;
    for (int r = 0; r < dest.end_row - dest.start_row; ++r) {
      for (int c = 0; c < dest.end_col - dest.start_col; ++c) {
        at(dest.start_col + c, dest.start_row + r) =
            before[static_cast<std::size_t>(src.start_row + r) * columns_ + src.start_col + c];
      }
    }
  }

  VTerm* vt_;
  VTermState* state_ = nullptr;
  VTermStateCallbacks callbacks_{};
  int columns_;
  std::vector<Cell> cells_;
  bool cursor_visible_ = true;
};

// A cell as a failure's message shows it.
inline std::string Describe(const Emulator::Cell& c) {
  char buf[112];
  std::snprintf(buf, sizeof buf, "U+%04X fg %d,%d,%d bg %d,%d,%d%s%s%s",
                static_cast<unsigned>(c.ch), c.fg.r, c.fg.g, c.fg.b, c.bg.r, c.bg.g, c.bg.b,
                c.default_bg ? " (default)" : "", c.blink ? " blink" : "", c.bold ? " bold" : "");
  return buf;
}

// Whether a cell shows as `want`: its glyph and its background, and but for a blank its
// foreground and blink; never bold, never in the terminal's own colours.
inline bool Matches(const Emulator::Cell& got, const Emulator::Cell& want) {
  const bool blank = want.ch == U' ' || want.ch == 0xA0;
  if (got.ch != want.ch || got.default_bg || !(got.bg == want.bg) || got.bold) return false;
  return blank || (!got.default_fg && got.fg == want.fg && got.blink == want.blink);
}

// Whether the emulator's screen shows the text frame as the terminal host must: centred,
// black around it, each cell its glyph in its colours. A blank's foreground does not show.
inline bool ShowsText(const Emulator& e, const Frame& frame, int columns, int rows,
                      std::string* why = nullptr) {
  const int left = (columns - 80) / 2, top = (rows - 25) / 2;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      Emulator::Cell want;
      if (c >= left && c < left + 80 && r >= top && r < top + 25) {
        const GlyphCell look = LookOfTextCell(frame, c - left, r - top);
        want = {Cp437CodePoint(look.glyph), look.fg, look.bg, false, false, look.blink, false};
      }
      if (!Matches(e.At(c, r), want)) {
        if (why) *why = "cell " + std::to_string(c) + "," + std::to_string(r);
        return false;
      }
    }
  }
  return true;
}

}  // namespace rivex::testing

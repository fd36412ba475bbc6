// A tmux pane's screen as cells, read from `capture-pane -p -e -N`: each cell's character
// and the SGR parameters in force for it; and whether two screens look the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace rivex::testing {

struct PaneCell {
  std::string glyph;  // the character, in UTF-8
  // The colours' parameters as written, "38;2;r;g;b" or "31"; empty for the default.
  std::string fg, bg;
  std::set<std::string> attributes;  // the other parameters in force, "5" for blink
};
using PaneRows = std::vector<std::vector<PaneCell>>;

namespace pane_cells {

inline std::vector<std::string> Split(std::string_view params) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const std::size_t semicolon = std::min(params.find(';', start), params.size());
    out.emplace_back(params.substr(start, semicolon - start));
    if (semicolon == params.size()) return out;
    start = semicolon + 1;
  }
}

inline bool Between(const std::string& code, int low, int high) {
  if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != code.npos) {
    return false;
  }
  const int n = std::stoi(code);
  return n >= low && n <= high;
}

// One SGR sequence's parameters, as tmux writes them: a removed attribute as a reset first,
// the attributes added, then the colours that changed.
inline void ApplySgr(PaneCell& pen, std::string_view params) {
  const std::vector<std::string> p = Split(params);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const std::string& code = p[i];
    if (code == "38" || code == "48" || code == "58") {
      const std::size_t n = i + 1 < p.size() && p[i + 1] == "2" ? 4 : 2;  // 2;r;g;b or 5;n
      std::string colour = code;
      for (std::size_t k = 1; k <= n && i + 1 < p.size(); ++k) colour += ";" + p[++i];
      if (code == "38") pen.fg = colour;
      if (code == "48") pen.bg = colour;
      if (code == "58") pen.attributes.insert(colour);
    } else if (code.empty() || code == "0") {
      const bool shifted = pen.attributes.contains("SO");  // a reset keeps the character set
      pen = {};
      if (shifted) pen.attributes.insert("SO");
    } else if (Between(code, 30, 37) || Between(code, 90, 97)) {
      pen.fg = code;
    } else if (code == "39") {
      pen.fg.clear();
    } else if (Between(code, 40, 47) || Between(code, 100, 107)) {
      pen.bg = code;
    } else if (code == "49") {
      pen.bg.clear();
    } else {
      pen.attributes.insert(code);
    }
  }
}

inline std::size_t Utf8Length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace pane_cells

// The rows of a capture. tmux writes an attribute or a colour only where it changes from
// the cell before, the end of a line included.
inline PaneRows PaneCells(std::string_view capture) {
  PaneRows rows(1);
  PaneCell pen;
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == '\x1b' && capture.substr(i, 2) == "\x1b[") {
      const std::size_t end = std::min(capture.find('m', i), capture.size());
      pane_cells::ApplySgr(pen, capture.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (c == '\x0e' || c == '\x0f') {  // the line-drawing set in, and out
      if (c == '\x0e') pen.attributes.insert("SO");
      if (c == '\x0f') pen.attributes.erase("SO");
      ++i;
    } else {
      const std::size_t n = pane_cells::Utf8Length(static_cast<unsigned char>(c));
      PaneCell cell = pen;
      cell.glyph = std::string(capture.substr(i, n));
      rows.back().push_back(std::move(cell));
      i += n;
    }
  }
  if (rows.back().empty()) rows.pop_back();  // after the last line's end
  return rows;
}

// A blank shows only its background: its foreground and its blink do not show.
inline bool ShowsAsBlank(const PaneCell& c) {
  return (c.glyph == " " || c.glyph == "\u00a0") && !c.attributes.contains("7");
}

inline bool LookSame(const PaneCell& a, const PaneCell& b) {
  if (ShowsAsBlank(a) && ShowsAsBlank(b)) {
    std::set<std::string> a_shown = a.attributes, b_shown = b.attributes;
    a_shown.erase("5");
    b_shown.erase("5");
    return a.bg == b.bg && a_shown == b_shown;
  }
  return a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg && a.attributes == b.attributes;
}

inline std::string Described(const PaneCell& c) {
  std::string s = "'" + c.glyph + "' in " + (c.fg.empty() ? "the default" : c.fg) + " on " +
                  (c.bg.empty() ? "the default" : c.bg);
  for (const std::string& a : c.attributes) s += ", " + a;
  return s;
}

// The rows' characters, each row ended by a line end.
inline std::string PlainText(const PaneRows& rows) {
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (const PaneCell& cell : row) line += cell.glyph;
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

// Where `shown` does not look like `expected`, in words; nothing when it does.
inline std::optional<std::string> LookDifference(const PaneRows& shown, const PaneRows& expected) {
  std::size_t differing = 0;
  std::ostringstream first;
  const std::size_t rows = std::max(shown.size(), expected.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t columns = std::max(r < shown.size() ? shown[r].size() : 0,
                                         r < expected.size() ? expected[r].size() : 0);
    for (std::size_t c = 0; c < columns; ++c) {
      const PaneCell* s = r < shown.size() && c < shown[r].size() ? &shown[r][c] : nullptr;
      const PaneCell* e = r < expected.size() && c < expected[r].size() ? &expected[r][c] : nullptr;
      if (s != nullptr && e != nullptr && LookSame(*s, *e)) continue;
      if (differing++ < 4) {
        first << "\n  row " << r + 1 << ", column " << c + 1 << ": "
              << (s != nullptr ? Described(*s) : "no cell") << " where the screen has "
              << (e != nullptr ? Described(*e) : "no cell");
      }
    }
  }
  if (differing == 0) return std::nullopt;
  return std::to_string(differing) + " cells differ, the first:" + first.str();
}

}  // namespace rivex::testing

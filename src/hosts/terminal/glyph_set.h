// The bytes a terminal is sent for each code page 437 glyph, in the character set of the
// user's locale. UTF-8 holds every glyph. An 8-bit set gives each code the nearest glyph it
// can: its own character where the set holds it (ISO 8859-1, 8859-15), else one of the DEC
// special graphics set (lines, corners, a shade, a few signs), which the terminal is given as
// its G1 set and reached with SO and SI, else ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hosts/encode/text_rows.h"

namespace rivex {

enum class Charset { kUtf8, kLatin1, kLatin9, kAscii };

// The set a locale's codeset names (what nl_langinfo(CODESET) gives): any set not named
// here is taken as ASCII, which every 8-bit set holds.
Charset CharsetOfCodeset(std::string_view codeset);
// The set of the user's locale as the C library takes it from LC_ALL, LC_CTYPE and LANG:
// `codeset` is what the loaded locale says, nullptr where the locale could not be loaded,
// and then its name decides (an uninstalled "en_US.UTF-8" is still UTF-8).
Charset CharsetOfLocale(const char* codeset, const char* lc_all, const char* lc_ctype,
                        const char* lang);
// The same from the environment of this process; the process's own locale is left as it is.
Charset LocaleCharset();

class GlyphSet {
 public:
  // `line_drawing`: whether the terminal has the DEC special graphics set.
  explicit GlyphSet(Charset charset = Charset::kUtf8, bool line_drawing = true);

  // A code's form: its bytes, printable, in the normal set or in the line-drawing one.
  struct Form {
    std::string_view bytes;
    bool line_drawing = false;
  };
  Form operator[](std::uint8_t code) const;
  // Whether any form is in the line-drawing set, so that shifts may be needed at all.
  bool shifts() const { return shifts_; }
  // Whether the upper half block of the pictures in cells shows as itself.
  bool half_blocks() const { return charset_ == Charset::kUtf8; }
  Charset charset() const { return charset_; }

 private:
  Charset charset_;
  bool shifts_ = false;
  std::array<char, 256> bytes_{};
  std::array<bool, 256> line_drawing_{};
};

// What the terminal is known to have in use: whether G1 (the line-drawing set) is shifted in,
// empty when not known; and whether G1 is known to hold the line-drawing set.
struct CharsetState {
  std::optional<bool> shifted;
  bool designated = false;
};

// Whether `form` takes a shift between the sets first; a blank is a blank in either.
inline bool NeedsShift(const GlyphSet& glyphs, const GlyphSet::Form& form,
                       const CharsetState& state) {
  return glyphs.shifts() && form.bytes != " " && state.shifted != form.line_drawing;
}
// Appends the bytes that show `code`, with the designation and the shift its form needs.
void AppendGlyph(std::string& out, const GlyphSet& glyphs, std::uint8_t code, CharsetState& state);
// The terminal's normal sets: G0 in use and G1 the ASCII it starts with. Every way out sends
// it where the glyphs shift.
inline constexpr std::string_view kNormalCharsets = "\x0f\x1b)B";
// Appends kNormalCharsets where the glyphs appended with `state` have shifted or designated.
void AppendNormalCharsets(std::string& out, CharsetState& state);

// The pictures' upper half blocks, where the set has none: a blank in the mean of the two
// colours, as near as one cell of one colour comes to them.
void HalfBlocksAsBlanks(std::span<GlyphCell> cells);

}  // namespace rivex

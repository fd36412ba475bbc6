#include "hosts/terminal/glyph_set.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/look/cp437.h"
#include "terminal/glyph_looks.h"

namespace rivex {
namespace {

using testing::AllGlyphLooks;
using testing::LookOf;

// Every one of the 256 codes, in every 8-bit set: one printable byte of the set (never a
// control code, which would steer the terminal), in the line-drawing set only where that is
// there, showing as the table says.
TEST(GlyphSet, EveryCodeShowsAsTheNearestGlyphOfEachSet) {
  for (const testing::GlyphLooks& set : AllGlyphLooks()) {
    ASSERT_EQ(set.looks.size(), 256u) << set.name;
    const GlyphSet glyphs(set.charset, set.line_drawing);
    EXPECT_EQ(glyphs.shifts(), set.line_drawing) << set.name;
    for (int code = 0; code < 256; ++code) {
      const GlyphSet::Form form = glyphs[static_cast<std::uint8_t>(code)];
      ASSERT_EQ(form.bytes.size(), 1u) << set.name << ", code " << code;
      const auto byte = static_cast<unsigned char>(form.bytes[0]);
      EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || (set.charset != Charset::kAscii && byte >= 0xA0))
          << set.name << ", code " << code << ": byte " << int{byte};
      EXPECT_FALSE(form.line_drawing && !set.line_drawing) << set.name << ", code " << code;
      EXPECT_EQ(static_cast<std::uint32_t>(LookOf(form)),
                static_cast<std::uint32_t>(set.looks[code]))
          << set.name << ", code " << code;
    }
  }
}

// UTF-8 holds every glyph itself, and never shifts.
TEST(GlyphSet, Utf8IsEveryGlyphItself) {
  const GlyphSet glyphs(Charset::kUtf8);
  EXPECT_FALSE(glyphs.shifts());
  EXPECT_TRUE(glyphs.half_blocks());
  for (int code = 0; code < 256; ++code) {
    const GlyphSet::Form form = glyphs[static_cast<std::uint8_t>(code)];
    EXPECT_EQ(form.bytes, Cp437Utf8()[code]) << code;
    EXPECT_FALSE(form.line_drawing) << code;
  }
}

// The set named by the locale's codeset, or, where the locale could not be loaded, by the
// first of LC_ALL, LC_CTYPE and LANG that is set.
TEST(Charset, TheLocaleNamesTheSet) {
  struct Case {
    const char *codeset, *lc_all, *lc_ctype, *lang;
    Charset charset;
  };
  const Case cases[] = {
      {"UTF-8", nullptr, nullptr, nullptr, Charset::kUtf8},
      {"utf8", nullptr, nullptr, nullptr, Charset::kUtf8},
      {"ISO-8859-1", nullptr, nullptr, nullptr, Charset::kLatin1},
      {"ISO_8859-1", nullptr, nullptr, nullptr, Charset::kLatin1},
      {"ISO-8859-15", nullptr, nullptr, nullptr, Charset::kLatin9},
      {"ANSI_X3.4-1968", nullptr, nullptr, "en_US.UTF-8", Charset::kAscii},  // the C locale
      {"KOI8-R", nullptr, nullptr, nullptr, Charset::kAscii},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", Charset::kUtf8},
      {nullptr, "C", nullptr, "en_US.UTF-8", Charset::kAscii},
      {nullptr, "", "de_DE.ISO-8859-15@euro", "en_US.UTF-8", Charset::kLatin9},
      {nullptr, nullptr, nullptr, "fr_FR.iso88591", Charset::kLatin1},
      {nullptr, nullptr, nullptr, "POSIX", Charset::kAscii},
      {nullptr, nullptr, nullptr, nullptr, Charset::kAscii},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetOfLocale(c.codeset, c.lc_all, c.lc_ctype, c.lang), c.charset)
        << (c.codeset ? c.codeset : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The line-drawing set is designated as G1 once, shifted in and out only where the set
// changes (a blank is a blank in both), and the sets are given back at the end; UTF-8 has
// no shifts to give back.
TEST(GlyphSet, ShiftsOnlyWhereTheSetChanges) {
  struct Case {
    Charset charset;
    std::string expected;
  };
  const std::string codes =
      "A\xC4 \xC4"
      "B\xC4";
  for (const Case& c : {Case{Charset::kAscii,
                             "\x0f"
                             "A\x1b)0\x0eq q\x0f"
                             "B\x0eq\x0f\x1b)B"},
                        Case{Charset::kUtf8, "A─ ─B─"}}) {
    const GlyphSet glyphs(c.charset);
    CharsetState state;  // not known: the first glyph says which set it is in
    std::string out;
    for (const char code : codes) AppendGlyph(out, glyphs, static_cast<std::uint8_t>(code), state);
    AppendNormalCharsets(out, state);
    EXPECT_EQ(out, c.expected);
    std::string again;
    AppendNormalCharsets(again, state);
    EXPECT_EQ(again, "") << "once given back, the sets are known to be normal";
  }
}

// In a picture in cells, an upper half block becomes a blank in the mean of its two colours.
TEST(GlyphSet, HalfBlocksBecomeBlanksOfTheirMeanColour) {
  GlyphCell cells[] = {{kUpperHalfBlock, {255, 0, 10}, {0, 0, 21}, false},
                       {'x', {1, 2, 3}, {4, 5, 6}, false}};
  HalfBlocksAsBlanks(cells);
  EXPECT_EQ(cells[0].glyph, ' ');
  EXPECT_EQ(cells[0].bg, (Rgb{128, 0, 16}));
  EXPECT_EQ(cells[1].glyph, 'x');
  EXPECT_EQ(cells[1].bg, (Rgb{4, 5, 6}));
}

}  // namespace
}  // namespace rivex

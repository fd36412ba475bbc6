#include "hosts/terminal/glyph_set.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "hosts/look/cp437.h"

namespace rivex {

namespace {

// What stands in for a code's own glyph where the set cannot show it, nearest first; the
// last is always ASCII. Codes 32 to 126 are ASCII themselves and need none. The double
// lines and corners take the single ones of their shape.
// clang-format off
constexpr std::array<std::u32string_view, 32> kLowFallbacks = {
    U" ",  U"o",  U"O",  U"*",  U"◆*", U"*",  U"*",  U"·*",  // 0
    U"#",  U"o",  U"#",  U"m",  U"f",  U"d",  U"d",  U"*",  // 8
    U">",  U"<",  U"|",  U"!",  U"P",  U"S",  U"-",  U"|",  // 16
    U"^",  U"v",  U">",  U"<",  U"└L", U"-",  U"^",  U"v"   // 24
};
constexpr std::array<std::u32string_view, 129> kHighFallbacks = {
                                                     U"^",  // 127
    U"C",  U"u",  U"e",  U"a",  U"a",  U"a",  U"a",  U"c",  // 128
    U"e",  U"e",  U"e",  U"i",  U"i",  U"i",  U"A",  U"A",  // 136
    U"E",  U"a",  U"A",  U"o",  U"o",  U"o",  U"u",  U"u",  // 144
    U"y",  U"O",  U"U",  U"c",  U"L",  U"Y",  U"P",  U"f",  // 152
    U"a",  U"i",  U"o",  U"u",  U"n",  U"N",  U"a",  U"o",  // 160
    U"?",  U"-",  U"-",  U"%",  U"%",  U"!",  U"<",  U">",  // 168
    U"▒:", U"%",  U"▒#", U"|",  U"+",  U"┤+", U"┤+", U"┐+",  // 176
    U"┐+", U"┤+", U"│|", U"┐+", U"┘+", U"┘+", U"┘+", U"+",  // 184
    U"+",  U"+",  U"+",  U"+",  U"-",  U"+",  U"├+", U"├+",  // 192
    U"└+", U"┌+", U"┴+", U"┬+", U"├+", U"─=", U"┼+", U"┴+",  // 200
    U"┴+", U"┬+", U"┬+", U"└+", U"└+", U"┌+", U"┌+", U"┼+",  // 208
    U"┼+", U"+",  U"+",  U"#",  U"_",  U"|",  U"|",  U"\"",  // 216
    U"a",  U"B",  U"G",  U"n",  U"E",  U"o",  U"u",  U"t",  // 224
    U"O",  U"O",  U"O",  U"d",  U"8",  U"o",  U"e",  U"n",  // 232
    U"=",  U"+",  U">",  U"<",  U"(",  U")",  U"/",  U"~",  // 240
    U"o",  U"·.", U".",  U"v",  U"n",  U"2",  U"#",  U" "   // 248
};
// clang-format on

std::u32string_view FallbacksOf(std::uint8_t code) {
  if (code < kLowFallbacks.size()) return kLowFallbacks[code];
  if (code >= 127) return kHighFallbacks[code - 127];
  return {};
}

// The DEC special graphics set: what it shows, and the byte that shows it. Its pictures of
// control codes and its scan lines stand in for nothing here.
constexpr std::pair<char32_t, char> kLineDrawing[] = {
    {U'◆', '`'}, {U'▒', 'a'}, {U'°', 'f'}, {U'±', 'g'}, {U'┘', 'j'}, {U'┐', 'k'}, {U'┌', 'l'},
    {U'└', 'm'}, {U'┼', 'n'}, {U'─', 'q'}, {U'├', 't'}, {U'┤', 'u'}, {U'┴', 'v'}, {U'┬', 'w'},
    {U'│', 'x'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'}, {U'≠', '|'}, {U'£', '}'}, {U'·', '~'}};

// The line-drawing set's byte for a character, or 0 when it has none.
char LineDrawingByte(char32_t c) {
  for (const auto& [shown, byte] : kLineDrawing) {
    if (shown == c) return byte;
  }
  return 0;
}

// The byte of a character in the set's own table, or 0 when it has none. ASCII's printable
// characters are in every set.
char OwnByte(Charset charset, char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c < 0xA0 || c > 0xFF) return 0;
  switch (charset) {
    case Charset::kLatin1:
      return static_cast<char>(c);
    case Charset::kLatin9:
      // 8859-15 is 8859-1 with eight places given to other letters and the euro.
      for (const char32_t taken : {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE}) {
        if (c == taken) return 0;
      }
      return static_cast<char>(c);
    default:
      return 0;
  }
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A codeset's name without case, "-" or "_": "UTF-8", "utf8" and "ISO_8859-1" alike.
std::string Plain(std::string_view name) {
  std::string out;
  for (const char c : Lower(name)) {
    if (c != '-' && c != '_') out += c;
  }
  return out;
}

}  // namespace

Charset CharsetOfCodeset(std::string_view codeset) {
  const std::string name = Plain(codeset);
  if (name == "utf8") return Charset::kUtf8;
  if (name == "iso88591" || name == "latin1") return Charset::kLatin1;
  if (name == "iso885915" || name == "latin9") return Charset::kLatin9;
  return Charset::kAscii;
}

Charset CharsetOfLocale(const char* codeset, const char* lc_all, const char* lc_ctype,
                        const char* lang) {
  if (codeset != nullptr) return CharsetOfCodeset(codeset);
  // The first of the variables set names the locale; its codeset follows the dot, up to
  // a modifier ("de_DE.ISO-8859-15@euro").
  const char* name = nullptr;
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return Charset::kAscii;
  const std::string_view locale(name);
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return Charset::kAscii;
  return CharsetOfCodeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
}

Charset LocaleCharset() {
  // The locale is looked at in a copy of its own: the process keeps the C locale, which
  // every other part of it is written for.
  const locale_t loaded = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  const Charset charset =
      CharsetOfLocale(loaded != static_cast<locale_t>(0) ? nl_langinfo_l(CODESET, loaded) : nullptr,
                      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (loaded != static_cast<locale_t>(0)) freelocale(loaded);
  return charset;
}

GlyphSet::GlyphSet(Charset charset, bool line_drawing) : charset_(charset) {
  if (charset == Charset::kUtf8) return;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    std::u32string candidates(1, Cp437CodePoint(c));
    candidates += FallbacksOf(c);
    for (const char32_t candidate : candidates) {
      if (const char own = OwnByte(charset, candidate); own != 0) {
        bytes_[c] = own;
        break;
      }
      if (const char dec = line_drawing ? LineDrawingByte(candidate) : 0; dec != 0) {
        bytes_[c] = dec;
        line_drawing_[c] = shifts_ = true;
        break;
      }
    }
  }
}

GlyphSet::Form GlyphSet::operator[](std::uint8_t code) const {
  if (charset_ == Charset::kUtf8) return {Cp437Utf8()[code], false};
  return {std::string_view(&bytes_[code], 1), line_drawing_[code]};
}

void AppendGlyph(std::string& out, const GlyphSet& glyphs, std::uint8_t code, CharsetState& state) {
  const GlyphSet::Form form = glyphs[code];
  if (NeedsShift(glyphs, form, state)) {
    if (form.line_drawing && !state.designated) {
      out += "\x1b)0";  // G1 is the line-drawing set
      state.designated = true;
    }
    out += form.line_drawing ? '\x0e' : '\x0f';  // SO, SI
    state.shifted = form.line_drawing;
  }
  out += form.bytes;
}

void AppendNormalCharsets(std::string& out, CharsetState& state) {
  if (!state.designated && state.shifted != true) return;  // nothing of ours to undo
  out += kNormalCharsets;
  state = {false, false};
}

void HalfBlocksAsBlanks(std::span<GlyphCell> cells) {
  const auto mean = [](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b + 1) / 2);
  };
  for (GlyphCell& cell : cells) {
    if (cell.glyph != kUpperHalfBlock) continue;
    cell = GlyphCell{
        ' ', kBlack,
        Rgb{mean(cell.fg.r, cell.bg.r), mean(cell.fg.g, cell.bg.g), mean(cell.fg.b, cell.bg.b)},
        false};
  }
}

}  // namespace rivex

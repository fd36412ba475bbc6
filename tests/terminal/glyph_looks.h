// What a terminal shows for each code page 437 code in each 8-bit character set: the tables
// the glyph sets are held to, written as the characters that appear on the screen, sixteen
// codes a row, in parts that the sets share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/glyph_set.h"

namespace rivex::testing {

// The DEC special graphics set from byte 0x60 on, as a terminal shows it.
inline constexpr std::u32string_view kLineDrawingLooks = U"◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·";

// What a form shows: a byte of the locale's set (ASCII, then ISO 8859-1 or 8859-15, which
// agree on every byte a code takes), or one of the line-drawing set.
inline char32_t LookOf(const GlyphSet::Form& form) {
  const auto byte = static_cast<unsigned char>(form.bytes[0]);
  if (form.line_drawing) {
    return byte >= 0x60 && byte < 0x7F ? kLineDrawingLooks[byte - 0x60] : U'\uFFFD';
  }
  return byte;
}

// Codes 0 to 31 with the line-drawing set, in 8859-1 (its pilcrow and section sign)...
inline constexpr std::u32string_view kLowWithLineDrawing =
    U" oO*◆**·#o#mfdd*"
    U"><|!¶§-|^v><└-^v";

// ... and in ASCII with it
inline constexpr std::u32string_view kLowAsciiWithLineDrawing =
    U" oO*◆**·#o#mfdd*"
    U"><|!PS-|^v><└-^v";

// ... and in ASCII alone
inline constexpr std::u32string_view kLowAscii =
    U" oO*****#o#mfdd*"
    U"><|!PS-|^v><L-^v";

// ... and in 8859-1 alone
inline constexpr std::u32string_view kLowLatin1 =
    U" oO****·#o#mfdd*"
    U"><|!¶§-|^v><L-^v";

// Codes 32 to 127, the same in every set
inline constexpr std::u32string_view kPrintable =
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~^";

// Codes 128 to 175, the letters, in 8859-1...
inline constexpr std::u32string_view kLettersLatin1 =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥Pf"
    U"áíóúñÑªº¿-¬½¼¡«»";

// ... in 8859-15, which has no halves or quarters...
inline constexpr std::u32string_view kLettersLatin9 =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥Pf"
    U"áíóúñÑªº¿-¬%%¡«»";

// ... in ASCII with the line-drawing set (its pound sign)...
inline constexpr std::u32string_view kLettersAsciiWithLineDrawing =
    U"CueaaaaceeeiiiAA"
    U"EaAooouuyOUc£YPf"
    U"aiounNao?--%%!<>";

// ... and in ASCII alone
inline constexpr std::u32string_view kLettersAscii =
    U"CueaaaaceeeiiiAA"
    U"EaAooouuyOUcLYPf"
    U"aiounNao?--%%!<>";

// Codes 176 to 223, shades, lines and blocks, with the line-drawing set...
inline constexpr std::u32string_view kLinesDrawn =
    U"▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐"
    U"└┴┬├─┼├├└┌┴┬├─┼┴"
    U"┴┬┬└└┌┌┼┼┘┌#_||\"";

// ... and without
inline constexpr std::u32string_view kLinesAscii =
    U":%#|++++++|+++++"
    U"++++-++++++++=++"
    U"+++++++++++#_||\"";

// Codes 224 to 255, Greek and signs, in 8859-1 with the line-drawing set...
inline constexpr std::u32string_view kSignsLatin1WithLineDrawing =
    U"aßGπEoµtOOOd8oen"
    U"=±≥≤()÷~°··vn²#\u00A0";

// ... in ASCII with it...
inline constexpr std::u32string_view kSignsAsciiWithLineDrawing =
    U"aBGπEoutOOOd8oen"
    U"=±≥≤()/~°··vn2# ";

// ... in ASCII alone...
inline constexpr std::u32string_view kSignsAscii =
    U"aBGnEoutOOOd8oen"
    U"=+><()/~o..vn2# ";

// ... and in 8859-1 alone
inline constexpr std::u32string_view kSignsLatin1 =
    U"aßGnEoµtOOOd8oen"
    U"=±><()÷~°··vn²#\u00A0";

struct GlyphLooks {
  const char* name;
  Charset charset;
  bool line_drawing;
  std::u32string looks;  // 256 characters
};

inline std::vector<GlyphLooks> AllGlyphLooks() {
  const auto parts = [](std::initializer_list<std::u32string_view> pieces) {
    std::u32string all;
    for (const std::u32string_view piece : pieces) all += piece;
    return all;
  };
  return {
      {"ISO 8859-1 with line drawing", Charset::kLatin1, true,
       parts({kLowWithLineDrawing, kPrintable, kLettersLatin1, kLinesDrawn,
              kSignsLatin1WithLineDrawing})},
      {"ISO 8859-15 with line drawing", Charset::kLatin9, true,
       parts({kLowWithLineDrawing, kPrintable, kLettersLatin9, kLinesDrawn,
              kSignsLatin1WithLineDrawing})},
      {"ASCII with line drawing", Charset::kAscii, true,
       parts({kLowAsciiWithLineDrawing, kPrintable, kLettersAsciiWithLineDrawing, kLinesDrawn,
              kSignsAsciiWithLineDrawing})},
      {"ASCII alone", Charset::kAscii, false,
       parts({kLowAscii, kPrintable, kLettersAscii, kLinesAscii, kSignsAscii})},
      {"ISO 8859-1 alone", Charset::kLatin1, false,
       parts({kLowLatin1, kPrintable, kLettersLatin1, kLinesAscii, kSignsLatin1})},
  };
}

}  // namespace rivex::testing

// What a terminal shows for each code page 437 code in each 8-bit character set: the tables
// the glyph sets are held to, written as the characters that appear on the screen, sixteen
// codes a row.
#pragma once

#include <string_view>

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

struct GlyphLooks {
  const char* name;
  Charset charset;
  bool line_drawing;
  std::u32string_view looks;  // 256 characters
};

inline constexpr GlyphLooks kGlyphLooks[] = {
    {"ISO 8859-1 with line drawing", Charset::kLatin1, true,
     U" oO*◆**·#o#mfdd*"
     U"><|!¶§-|^v><└-^v"
     U" !\"#$%&'()*+,-./"
     U"0123456789:;<=>?"
     U"@ABCDEFGHIJKLMNO"
     U"PQRSTUVWXYZ[\\]^_"
     U"`abcdefghijklmno"
     U"pqrstuvwxyz{|}~^"
     U"ÇüéâäàåçêëèïîìÄÅ"
     U"ÉæÆôöòûùÿÖÜ¢£¥Pf"
     U"áíóúñÑªº¿-¬½¼¡«»"
     U"▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐"
     U"└┴┬├─┼├├└┌┴┬├─┼┴"
     U"┴┬┬└└┌┌┼┼┘┌#_||\""
     U"aßGπEoµtOOOd8oen"
     U"=±≥≤()÷~°··vn²#\u00A0"},
    {"ASCII with line drawing", Charset::kAscii, true,
     U" oO*◆**·#o#mfdd*"
     U"><|!PS-|^v><└-^v"
     U" !\"#$%&'()*+,-./"
     U"0123456789:;<=>?"
     U"@ABCDEFGHIJKLMNO"
     U"PQRSTUVWXYZ[\\]^_"
     U"`abcdefghijklmno"
     U"pqrstuvwxyz{|}~^"
     U"CueaaaaceeeiiiAA"
     U"EaAooouuyOUc£YPf"
     U"aiounNao?--%%!<>"
     U"▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐"
     U"└┴┬├─┼├├└┌┴┬├─┼┴"
     U"┴┬┬└└┌┌┼┼┘┌#_||\""
     U"aBGπEoutOOOd8oen"
     U"=±≥≤()/~°··vn2# "},
    {"ASCII alone", Charset::kAscii, false,
     U" oO*****#o#mfdd*"
     U"><|!PS-|^v><L-^v"
     U" !\"#$%&'()*+,-./"
     U"0123456789:;<=>?"
     U"@ABCDEFGHIJKLMNO"
     U"PQRSTUVWXYZ[\\]^_"
     U"`abcdefghijklmno"
     U"pqrstuvwxyz{|}~^"
     U"CueaaaaceeeiiiAA"
     U"EaAooouuyOUcLYPf"
     U"aiounNao?--%%!<>"
     U":%#|++++++|+++++"
     U"++++-++++++++=++"
     U"+++++++++++#_||\""
     U"aBGnEoutOOOd8oen"
     U"=+><()/~o..vn2# "},
    {"ISO 8859-1 alone", Charset::kLatin1, false,
     U" oO****·#o#mfdd*"
     U"><|!¶§-|^v><L-^v"
     U" !\"#$%&'()*+,-./"
     U"0123456789:;<=>?"
     U"@ABCDEFGHIJKLMNO"
     U"PQRSTUVWXYZ[\\]^_"
     U"`abcdefghijklmno"
     U"pqrstuvwxyz{|}~^"
     U"ÇüéâäàåçêëèïîìÄÅ"
     U"ÉæÆôöòûùÿÖÜ¢£¥Pf"
     U"áíóúñÑªº¿-¬½¼¡«»"
     U":%#|++++++|+++++"
     U"++++-++++++++=++"
     U"+++++++++++#_||\""
     U"aßGnEoµtOOOd8oen"
     U"=±><()÷~°··vn²#\u00A0"},
    {"ISO 8859-15 with line drawing", Charset::kLatin9, true,
     U" oO*◆**·#o#mfdd*"
     U"><|!¶§-|^v><└-^v"
     U" !\"#$%&'()*+,-./"
     U"0123456789:;<=>?"
     U"@ABCDEFGHIJKLMNO"
     U"PQRSTUVWXYZ[\\]^_"
     U"`abcdefghijklmno"
     U"pqrstuvwxyz{|}~^"
     U"ÇüéâäàåçêëèïîìÄÅ"
     U"ÉæÆôöòûùÿÖÜ¢£¥Pf"
     U"áíóúñÑªº¿-¬%%¡«»"
     U"▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐"
     U"└┴┬├─┼├├└┌┴┬├─┼┴"
     U"┴┬┬└└┌┌┼┼┘┌#_||\""
     U"aßGπEoµtOOOd8oen"
     U"=±≥≤()÷~°··vn²#\u00A0"},
};

}  // namespace rivex::testing

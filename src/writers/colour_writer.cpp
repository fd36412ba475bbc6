/*
 * Turns "~" codes into attribute changes and hands the visible characters to the direct writer.
 * WriteCodedCentred works out the column from the visible length and passes the coded text on to
 * WriteCoded, which keeps WriteAttr and ConsoleAttr in step.
 */
#include "writers/colour_writer.h"

#include "platform/number_text.h"

namespace rivex {

void ColourWriter::WriteCoded(String255 text, std::int8_t column, std::int8_t row) {
  direct_.WriteAttr = m_.console.ConsoleAttr;
  // Without a code the whole text goes out in one call.
  if (text.Pos("~") == 0) {
    direct_.WriteBuffer = text;
    direct_.WriteAt(column, row);
    return;
  }
  // The running column goes on past 127 like WriteAt's cells do, so a long line keeps
  // flowing onto the next rows.
  int c = column;
  const std::string_view s = text.view();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (const auto colour = CodeAt(s, i)) {
      direct_.WriteAttr = ColourTable[*colour];
      m_.console.ConsoleAttr = ColourTable[*colour];
      // Skips the two characters after "~", and the loop's own step passes the "~". The column
      // stays put: "~13Hi" at column 5 puts H at 5 and i at 6.
      i += 2;
      continue;
    }
    direct_.WriteBuffer = s.substr(i, 1);
    direct_.WriteAt(static_cast<std::int16_t>(c), row);
    ++c;
  }
}

std::optional<std::uint8_t> ColourWriter::CodeAt(std::string_view text, std::size_t at) {
  if (text[at] != '~') return std::nullopt;
  // substr stops at the end of the text, so a code there may have one character or none.
  const auto number = ReadNumber(text.substr(at + 1, 2));
  if (!number || *number < 0 || *number > 15) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

std::size_t ColourWriter::VisibleLength(String255 text) {
  while (const std::size_t at = text.Pos("~")) text.Delete(at, 3);
  return text.size();
}

void ColourWriter::WriteCodedCentred(std::int16_t row, String255 text) {
  direct_.WriteAttr = m_.console.ConsoleAttr;
  const std::int16_t column = direct_.CentredColumn(VisibleLength(text));
  WriteCoded(text, static_cast<std::int8_t>(column),
             static_cast<std::int8_t>(direct_.ScreenRow(row)));
}

}  // namespace rivex

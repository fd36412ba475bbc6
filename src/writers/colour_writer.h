// The colour-code writer: text with "~" codes, where "~" and two characters that read
// as a number from 0 to 15 select that colour on black for what follows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bounded_string.h"
#include "platform/machine.h"
#include "writers/direct_writer.h"

namespace rivex {

class ColourWriter {
 public:
  // Entry n is colour n on black, without blink.
  static constexpr std::array<std::uint8_t, 16> ColourTable = {0, 1, 2,  3,  4,  5,  6,  7,
                                                               8, 9, 10, 11, 12, 13, 14, 15};

  ColourWriter(Machine& machine, DirectWriter& direct) : m_(machine), direct_(direct) {}
  // Start-up step: the writer starts in the console's attribute.
  void Init() { direct_.WriteAttr = m_.console.ConsoleAttr; }

  // Writes text from (column, row) on, starting in ConsoleAttr; each code changes both
  // WriteAttr and ConsoleAttr, so the colour carries on into the next coded text.
  void WriteCoded(String255 text, std::int8_t column, std::int8_t row);
  // Writes coded text centred on a window row by its visible length.
  void WriteCodedCentred(std::int16_t row, String255 text);

  // The colour a code gives when the "~" at `at` starts one: the one or two characters
  // after it, up to the end of the text, read as a number from 0 to 15.
  static std::optional<std::uint8_t> CodeAt(std::string_view text, std::size_t at);

  // The length of the text with every "~" and the two characters after it taken out.
  static std::size_t VisibleLength(String255 text);

 private:
  Machine& m_;
  DirectWriter& direct_;
};

}  // namespace rivex

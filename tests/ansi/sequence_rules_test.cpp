// The two rules a sequence's parameters go through, each pinned alone: NextParam, which
// takes a number off the front of the parameter text, and what each colour code does to
// ConsoleAttr.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver_fixture.h"

namespace rivex::test {
namespace {

struct ParamCase {
  std::string text;
  std::int16_t value;
  std::string rest;  // what NextParam leaves of the text
};

TEST(NextParam, TakesOneNumberAndItsSemicolonOffTheFront) {
  const ParamCase kCases[] = {
      {"", 0, ""},
      {"7", 7, ""},
      {"12;34", 12, "34"},
      {"1;", 1, ""},
      {";5", 0, "5"},
      {";;", 0, ";"},
      {"3;;4", 3, ";4"},
      {"000000000007;1", 7, "1"},
      // The low 16 bits of a 32-bit number, taken as signed.
      {"32767", 32767, ""},
      {"32768", -32768, ""},
      {"65535", -1, ""},
      {"65536", 0, ""},
      {"65537;2", 1, "2"},
      {"2147483647", -1, ""},
      // Beyond 32 bits signed the number does not convert and counts as 0.
      {"2147483648;9", 0, "9"},
      {"2147483649", 0, ""},
      {"4294967297", 0, ""},
      {"18446744073709551617;3", 0, "3"},
  };
  for (const ParamCase& c : kCases) {
    std::string_view text = c.text;
    EXPECT_EQ(Interpreter::NextParam(text), c.value) << "\"" << c.text << "\"";
    EXPECT_EQ(text, c.rest) << "\"" << c.text << "\"";
  }
}

struct RenditionCase {
  int code;
  // ConsoleAttr after the code on 52h (green on magenta) and on BEh (bright brown on cyan,
  // blinking): between them every code's change shows on at least one.
  std::uint8_t from_52, from_be;
};

// ConsoleAttr after ESC [<code>m on `attr`.
std::uint8_t AfterCode(int code, std::uint8_t attr) {
  Driver d;
  d.machine.console.ConsoleAttr = attr;
  d.Write("\x1b[" + std::to_string(code) + "m");
  return d.machine.console.ConsoleAttr;
}

TEST(Rendition, EachCodeOfTheTable) {
  const RenditionCase kCases[] = {
      {0, 0x07, 0x07},  // light grey on black
      {1, 0x5A, 0xBE},  // bright
      {2, 0x52, 0xB6},  // not bright
      {5, 0xD2, 0xBE},  // blink
      {6, 0xD2, 0xBE},
      {7, 0x25, 0xEB},  // the two colours swapped, bright and blink kept
      {8, 0x55, 0x33},  // the background's colour in front, bright and blink cleared
      // Foregrounds: ANSI black, red, green, yellow, blue, magenta, cyan, white.
      {30, 0x50, 0xB8},
      {31, 0x54, 0xBC},
      {32, 0x52, 0xBA},
      {33, 0x56, 0xBE},
      {34, 0x51, 0xB9},
      {35, 0x55, 0xBD},
      {36, 0x53, 0xBB},
      {37, 0x57, 0xBF},
      // Backgrounds, in the same order.
      {40, 0x02, 0x8E},
      {41, 0x42, 0xCE},
      {42, 0x22, 0xAE},
      {43, 0x62, 0xEE},
      {44, 0x12, 0x9E},
      {45, 0x52, 0xDE},
      {46, 0x32, 0xBE},
      {47, 0x72, 0xFE},
  };
  for (const RenditionCase& c : kCases) {
    EXPECT_EQ(AfterCode(c.code, 0x52), c.from_52) << "code " << c.code;
    EXPECT_EQ(AfterCode(c.code, 0xBE), c.from_be) << "code " << c.code;
  }
}

TEST(Rendition, EveryOtherCodeChangesNothing) {
  for (int code = 0; code < 256; ++code) {
    const bool in_table = code <= 2 || (code >= 5 && code <= 8) || (code >= 30 && code <= 37) ||
                          (code >= 40 && code <= 47);
    if (in_table) continue;
    EXPECT_EQ(AfterCode(code, 0x52), 0x52) << "code " << code;
    EXPECT_EQ(AfterCode(code, 0xBE), 0xBE) << "code " << code;
  }
}

}  // namespace
}  // namespace rivex::test

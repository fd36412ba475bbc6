// Messages made of outside bytes: what a terminal would obey or choke on never reaches it.
#include "hosts/messages/message_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace rivex {
namespace {

struct VisibleCase {
  const char* what;
  std::string bytes;
  std::string shown;
};

// Two marks are expected. A well-formed control character, C1 ones included, becomes one question
// mark, while bytes that are not valid UTF-8 become U+FFFD one for one: the cut E2 82 gives two
// marks, the surrogate ED A0 80 three.
TEST(VisibleTextTest, KeepsPrintableUtf8AndShowsEverythingElse) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xA9e"
  // would be read as one escape. The NUL case gives its length, since a string made from a plain
  // literal would end at the NUL.
  const std::vector<VisibleCase> cases = {
      {"plain", "ZYRAN.001", "ZYRAN.001"},
      {"accents",
       "Zyran ann\xC3\xA9"
       "e 1995",
       "Zyran ann\xC3\xA9"
       "e 1995"},
      {"four bytes", "\xF0\x9F\x93\x80", "\xF0\x9F\x93\x80"},
      {"a retitle and a clear", "\x1B]0;x\x07\x1B[2J", "?]0;x??[2J"},
      {"tab, newline, DEL", "a\tb\nc\x7F", "a?b?c?"},
      {"C1 CSI as UTF-8",
       "\xC2\x9B"
       "2J",
       "?2J"},
      {"C1 CSI as one byte",
       "\x9B"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},
      {"Latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL", std::string("a\0b", 3), "a?b"},
  };
  for (const VisibleCase& c : cases) EXPECT_EQ(VisibleText(c.bytes), c.shown) << c.what;
}

TEST(VisibleTextTest, EveryByteAloneComesOutWithoutControlsAndAsValidUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string shown = VisibleText(std::string(1, static_cast<char>(b)));
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(b)));
    } else {
      // From 0x80 up a lone byte is never complete UTF-8, while the controls and DEL are valid
      // characters but not printable. The test takes either mark for both groups; the table above
      // fixes which one belongs where.
      EXPECT_TRUE(shown == "?" || shown == "\xEF\xBF\xBD") << b;
    }
  }
}

TEST(CountTest, MarksTheThousands) {
  EXPECT_EQ(Count(0), "0");
  EXPECT_EQ(Count(999), "999");
  EXPECT_EQ(Count(1000), "1,000");
  EXPECT_EQ(Count(1234567), "1,234,567");
  // The sign stays outside the grouping: five digits split as 32 and 768, with no comma after the
  // minus.
  EXPECT_EQ(Count(-32768), "-32,768");
  // The lowest value has no positive counterpart in long long, so negating it before taking the
  // digits would overflow.
  EXPECT_EQ(Count(std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808");
  // A count read from a file is never shown as negative, however large.
  EXPECT_EQ(UnsignedCount(std::numeric_limits<std::uint64_t>::max()), "18,446,744,073,709,551,615");
}

TEST(CutListTest, NamesTheFirstAndCountsTheRest) {
  std::vector<std::string> folders;
  for (int i = 0; i < 10000; ++i) folders.push_back("f" + std::to_string(i));
  // 10000 names less the 3 shown leave 9997, and that number gets its thousands mark as well.
  EXPECT_EQ(CutList(folders, 3), "f0, f1, f2 and 9,997 more");
  EXPECT_EQ(CutList({"a", "b"}, 3), "a, b");
  // A list exactly as long as the limit is given whole, without a tail counting zero more.
  EXPECT_EQ(CutList({"a", "b", "c"}, 3), "a, b, c");
  EXPECT_EQ(CutList({}, 3), "");
  // Names are made visible as they are joined, so the escape byte comes out as a question mark.
  EXPECT_EQ(CutList({"\x1B[2J"}, 3), "?[2J");
}

}  // namespace
}  // namespace rivex

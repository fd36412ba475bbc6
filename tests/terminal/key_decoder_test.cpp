#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivex {
namespace {

struct Recorder : KeySink {
  void PushKey(std::uint8_t code) override { codes.push_back(code); }
  void PressBreak() override { breaks++; }
  std::vector<int> codes;
  int breaks = 0;
};

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      {"letter", "a", {'a'}},
      {"enter as CR", "\r", {13}},
      {"enter as LF", "\n", {13}},
      {"backspace as DEL", "\x7f", {8}},
      {"backspace as BS", "\b", {8}},
      {"tab", "\t", {9}},
      {"ctrl-c is a key", "\x03", {3}},
      {"ctrl-@ is 0 then 3", std::string("\0", 1), {0, 3}},
      {"up", "\x1b[A", {0, 72}},
      {"down", "\x1b[B", {0, 80}},
      {"right", "\x1b[C", {0, 77}},
      {"left", "\x1b[D", {0, 75}},
      {"up in SS3 form", "\x1bOA", {0, 72}},
      {"down in SS3 form", "\x1bOB", {0, 80}},
      {"ctrl-up", "\x1b[1;5A", {0, 72}},
      {"shift-down", "\x1b[1;2B", {0, 80}},
      {"page up", "\x1b[5~", {0, 73}},
      {"page down", "\x1b[6~", {0, 81}},
      {"ctrl-page down", "\x1b[6;5~", {0, 81}},
      {"home", "\x1b[H", {0, 71}},
      {"end", "\x1b[F", {0, 79}},
      {"home in SS3 form", "\x1bOH", {0, 71}},
      {"end in SS3 form", "\x1bOF", {0, 79}},
      {"home VT220", "\x1b[1~", {0, 71}},
      {"end VT220", "\x1b[4~", {0, 79}},
      {"home rxvt", "\x1b[7~", {0, 71}},
      {"end rxvt", "\x1b[8~", {0, 79}},
      {"insert", "\x1b[2~", {0, 82}},
      {"delete", "\x1b[3~", {0, 83}},
      {"F1 SS3", "\x1bOP", {0, 59}},
      {"F4 SS3", "\x1bOS", {0, 62}},
      {"shift-F2 SS3", "\x1bO2Q", {0, 60}},
      {"F1 with modifier", "\x1b[1;2P", {0, 59}},
      {"F1 VT220", "\x1b[11~", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F1 Linux console", "\x1b[[A", {0, 59}},
      {"F5 Linux console", "\x1b[[E", {0, 63}},
      {"e acute", "\xc3\xa9", {130}},
      {"sharp s", "\xc3\x9f", {225}},
      {"light shade", "\xe2\x96\x91", {176}},
      {"no-break space", "\xc2\xa0", {255}},
      {"euro has no code", "\xe2\x82\xac", {}},
      {"a control code's glyph is not typed", "\xe2\x99\xaa", {}},
      {"stray continuation byte", "\x80", {}},
      {"byte no UTF-8 starts with", "\xff", {}},
      {"terminal reply dropped", "\x1b[?1;2c", {}},
      {"unknown function key dropped", "\x1b[99~", {}},
      {"Esc before a sequence", "\x1b\x1b[A", {27, 0, 72}},
      {"alt-x is Esc then x", "\x1bx", {27, 'x'}},
      {"several keys in one read", "\x1b[A\x1b[Bq\r", {0, 72, 0, 80, 'q', 13}},
  };
  return cases;
}

TEST(KeyDecoder, EachFormGivesItsPcCodes) {
  for (const KeyCase& c : Cases()) {
    KeyDecoder decoder;
    Recorder keys;
    decoder.Feed(c.bytes, 0, keys);
    EXPECT_EQ(keys.codes, c.codes) << c.name;
    EXPECT_EQ(decoder.DeadlineUs(), Host::kForever) << c.name << ": something held back";
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsActOnce) {
  for (const KeyCase& c : Cases()) {
    KeyDecoder decoder;
    Recorder keys;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      decoder.Feed(c.bytes.substr(i, 1), static_cast<std::int64_t>(i) * 1000, keys);
    }
    EXPECT_EQ(keys.codes, c.codes) << c.name;
  }
}

TEST(KeyDecoder, LoneEscIsEscOnceTheTimeoutPasses) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b", 1000, keys);
  EXPECT_TRUE(keys.codes.empty());
  EXPECT_EQ(decoder.DeadlineUs(), 1000 + KeyDecoder::kEscTimeoutUs);
  decoder.Expire(1000 + KeyDecoder::kEscTimeoutUs - 1, keys);
  EXPECT_TRUE(keys.codes.empty());
  decoder.Expire(1000 + KeyDecoder::kEscTimeoutUs, keys);
  EXPECT_EQ(keys.codes, std::vector<int>{27});
  EXPECT_EQ(decoder.DeadlineUs(), Host::kForever);
}

// Over a laggy link the bytes of one key can come tens of milliseconds apart: a lone Esc is
// the Esc key only once about a tenth of a second has passed with nothing after it.
TEST(KeyDecoder, AnEscWaitsATenthOfASecondForTheRestOfItsSequence) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::int64_t>> bytes_at_us;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"arrow, 60 ms apart", {{"\x1b", 0}, {"[", 60000}, {"A", 120000}}, {0, 72}},
      {"Page Down, 90 ms apart", {{"\x1b", 0}, {"[6", 90000}, {"~", 180000}}, {0, 81}},
      {"SS3 arrow, 80 ms apart", {{"\x1b", 0}, {"O", 80000}, {"B", 160000}}, {0, 80}},
      {"Esc, then a key 100 ms on", {{"\x1b", 0}, {"q", 100000}}, {27, 'q'}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Recorder keys;
    for (const auto& [bytes, at] : c.bytes_at_us) {
      decoder.Expire(at, keys);
      decoder.Feed(bytes, at, keys);
    }
    EXPECT_EQ(keys.codes, c.codes) << c.name;
  }
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b", 0, keys);
  decoder.Expire(99999, keys);
  EXPECT_TRUE(keys.codes.empty());
  decoder.Expire(100000, keys);
  EXPECT_EQ(keys.codes, std::vector<int>{27});
}

TEST(KeyDecoder, TheRestOfASequenceWithinTheTimeoutCompletesIt) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b[", 0, keys);
  decoder.Feed("6", 20000, keys);
  // Each byte gives the sequence its time again.
  EXPECT_EQ(decoder.DeadlineUs(), 20000 + KeyDecoder::kEscTimeoutUs);
  decoder.Expire(30000, keys);
  decoder.Feed("~", 40000, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{0, 81}));
}

TEST(KeyDecoder, AnAbandonedSequenceIsEscThenPlainKeys) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b[", 0, keys);
  decoder.Expire(KeyDecoder::kEscTimeoutUs, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{27, '['}));
}

TEST(KeyDecoder, ACutCharacterWaitsForItsRestAndIsDroppedWhenNoneComes) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\xc3", 0, keys);
  decoder.Feed("\xa9", 1000, keys);
  EXPECT_EQ(keys.codes, std::vector<int>{130});
  decoder.Feed("\xe2\x96", 2000, keys);
  decoder.Expire(2000 + KeyDecoder::kEscTimeoutUs, keys);
  decoder.Feed("z", 90000, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{130, 'z'}));
}

}  // namespace
}  // namespace rivex

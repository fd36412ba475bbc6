#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/terminal_query.h"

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
      {"a Linux console key past F5 is none", "\x1b[[F", {}},
      {"a Linux console key cut short, its last byte typed", "\x1b[[1", {'1'}},
      {"an SS3 key of no letter of ours is none", "\x1bOz", {}},
      {"an SS3 key cut short, its last byte typed", "\x1bO2\r", {13}},
      {"an SS3 key with too many digits, the rest typed",
       "\x1bO" + std::string(31, '1') + "A",
       {'1', 'A'}},
      {"a control sequence cut short, its last byte typed", "\x1b[1\r", {13}},
      {"a control sequence cut short by an arrow", "\x1b[1\x1b[A", {0, 72}},
      {"an arrow longer than any key is sent is dropped",
       "\x1b[" + std::string(5000, '1') + "A",
       {}},
      {"Shift+Tab in the legacy form has no key", "\x1b[Z", {}},
      {"intermediates make no key", "\x1b[5 ~", {}},
      {"e acute", "\xc3\xa9", {130}},
      {"sharp s", "\xc3\x9f", {225}},
      {"light shade", "\xe2\x96\x91", {176}},
      {"no-break space", "\xc2\xa0", {255}},
      {"euro has no code", "\xe2\x82\xac", {}},
      {"a control code's glyph is not typed", "\xe2\x99\xaa", {}},
      {"stray continuation byte", "\x80", {}},
      {"a character cut short, the next byte typed", "\xc3z", {'z'}},
      {"a character of three cut short", "\xe2\x96q", {'q'}},
      {"byte no UTF-8 starts with", "\xff", {}},
      {"terminal reply dropped", "\x1b[?1;2c", {}},
      // Answers and reports, none of them a key.
      {"a long DA1 answer", "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28;29c", {}},
      {"a DA2 answer", "\x1b[>41;390;0c", {}},
      {"a cursor position", "\x1b[12;40R", {}},
      {"a cursor position at the top left", "\x1b[1;1R", {}},
      {"a cursor position in row 1 past column 16", "\x1b[1;17R", {}},
      {"a cursor position with its page", "\x1b[?3;7;1R", {}},
      {"shift-F3 unasked is F3", "\x1b[1;2R", {0, 61}},
      {"ctrl-F3 unasked is F3", "\x1b[1;5R", {0, 61}},
      {"F3 in CSI form", "\x1b[R", {0, 61}},
      {"F3 in the kitty form", "\x1b[13~", {0, 61}},
      {"a status report", "\x1b[0n", {}},
      {"a private status report", "\x1b[?10n", {}},
      {"focus in", "\x1b[I", {}},
      {"focus out", "\x1b[O", {}},
      {"kitty keyboard flags", "\x1b[?1u", {}},
      {"a window size report", "\x1b[6;16;8t", {}},
      {"a mode report", "\x1b[?2026;2$y", {}},
      {"a DECRQSS answer", "\x1bP1$r0;38:2::1:2:3m\x1b\\", {}},
      {"an OSC answer ended by BEL", "\x1b]4;1;rgb:aaaa/0000/0000\a", {}},
      {"an OSC answer ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
      {"a kitty graphics answer", "\x1b_Gi=31;OK\x1b\\", {}},
      {"a PM string", "\x1b^private\x1b\\", {}},
      {"an SOS string", "\x1bXstart\x1b\\", {}},
      {"a string holding what would be keys", "\x1bPq\r\n\tx\x7f\x1b\\", {}},
      {"an answer, then a key", "\x1b[?62;c\x1bP>|xterm(388)\x1b\\q", {'q'}},
      {"a string cancelled by CAN, then a key", "\x1bPabc\x18q", {'q'}},
      {"a string cancelled by SUB, then a key", "\x1b_abc\x1aq", {'q'}},
      {"an Esc in a string that is no ST starts a key", "\x1bPabc\x1b[A", {0, 72}},
      {"an ST alone", "\x1b\\", {}},
      // The kitty keyboard protocol's keys, as the legacy bytes for them would be.
      {"kitty Esc", "\x1b[27u", {27}},
      {"kitty Enter", "\x1b[13u", {13}},
      {"kitty shift-Enter", "\x1b[13;2u", {13}},
      {"kitty Tab", "\x1b[9u", {9}},
      {"kitty shift-Tab, no key as CSI Z is none", "\x1b[9;2u", {}},
      {"kitty Backspace", "\x1b[127u", {8}},
      {"kitty Backspace as BS", "\x1b[8u", {8}},
      {"kitty a, no modifiers given", "\x1b[97u", {'a'}},
      {"kitty a, modifiers 0", "\x1b[97;0u", {'a'}},
      {"kitty a with num lock", "\x1b[97;129u", {'a'}},
      {"kitty a repeated", "\x1b[97;1:2u", {'a'}},
      {"kitty shift-1 is 1 as sent", "\x1b[49;2u", {'1'}},
      {"kitty ctrl-@", "\x1b[64;5u", {0, 3}},
      {"kitty ctrl-[ is Esc", "\x1b[91;5u", {27}},
      {"kitty ctrl-? is Backspace", "\x1b[63;5u", {8}},
      {"kitty ctrl-1 is 1", "\x1b[49;5u", {'1'}},
      {"kitty hyper-a has no PC key", "\x1b[97;17u", {}},
      {"kitty meta-a has no PC key", "\x1b[97;33u", {}},
      {"kitty code of a control character", "\x1b[5u", {}},
      {"kitty code past Unicode", "\x1b[1114112u", {}},
      {"kitty with no code", "\x1b[;5u", {}},
      {"kitty character with no code page code", "\x1b[8364u", {}},
      {"kitty control code's glyph is not typed", "\x1b[9834u", {}},
      {"kitty ctrl-c", "\x1b[99;5u", {3}},
      {"kitty ctrl-shift-c", "\x1b[99;6u", {3}},
      {"kitty ctrl-space", "\x1b[32;5u", {0, 3}},
      {"kitty alt-a", "\x1b[97;3u", {27, 'a'}},
      {"kitty alt-shift-a", "\x1b[97;4u", {27, 'A'}},
      {"kitty ctrl-alt-x", "\x1b[120;7u", {27, 24}},
      {"kitty alt-Esc", "\x1b[27;3u", {27, 27}},
      {"kitty a with caps lock", "\x1b[97;65u", {'a'}},
      {"kitty alt-e-acute", "\x1b[233;3u", {27, 130}},
      {"kitty super-a has no PC key", "\x1b[97;9u", {}},
      {"kitty Esc released", "\x1b[27;1:3u", {}},
      {"kitty Esc pressed, its event given", "\x1b[27;1:1u", {27}},
      {"kitty keypad key in the private area", "\x1b[57399u", {}},
      {"kitty keypad Enter", "\x1b[57414u", {13}},
      {"unknown function key dropped", "\x1b[99~", {}},
      // The mouse: the wheel is Up and Down, in either form of report; all else no key.
      {"wheel up", "\x1b[<64;10;5M", {0, 72}},
      {"wheel down", "\x1b[<65;10;5M", {0, 80}},
      {"wheel down with ctrl", "\x1b[<81;1;1M", {0, 80}},
      {"wheel up in the old form", "\x1b[M`*%", {0, 72}},
      {"wheel down in the old form, far right", "\x1b[Ma\xff\xff", {0, 80}},
      {"wheel sideways", "\x1b[<66;10;5M", {}},
      {"a click and its release", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
      {"a click in the old form, then a key", "\x1b[M !!q", {'q'}},
      {"a drag", "\x1b[<32;11;5M", {}},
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
  decoder.Feed("\x1bO", 0, keys);
  decoder.Feed("2", 20000, keys);
  // Each byte gives the sequence its time again.
  EXPECT_EQ(decoder.DeadlineUs(), 20000 + KeyDecoder::kEscTimeoutUs);
  decoder.Expire(30000, keys);
  decoder.Feed("Q", 40000, keys);
  // A control sequence begun is no Esc typed: it waits as long as a report would.
  decoder.Feed("\x1b[", 50000, keys);
  decoder.Feed("6", 60000, keys);
  EXPECT_EQ(decoder.DeadlineUs(), 60000 + KeyDecoder::kReportTimeoutUs);
  decoder.Expire(60000 + KeyDecoder::kEscTimeoutUs, keys);
  decoder.Feed("~", 60000 + KeyDecoder::kEscTimeoutUs + 1, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{0, 60, 0, 81}));
}

TEST(KeyDecoder, AnAbandonedSs3SequenceIsEscThenPlainKeys) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1bO", 0, keys);
  decoder.Expire(KeyDecoder::kEscTimeoutUs, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{27, 'O'}));
}

// An answer cut off after its ESC [ may be followed by the rest much later: what came is
// dropped, never Esc and [.
TEST(KeyDecoder, AnAbandonedControlSequenceIsDropped) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b[?64;1", 0, keys);
  decoder.Expire(KeyDecoder::kEscTimeoutUs, keys);
  EXPECT_TRUE(keys.codes.empty());
  EXPECT_EQ(decoder.DeadlineUs(), KeyDecoder::kReportTimeoutUs);
  decoder.Expire(KeyDecoder::kReportTimeoutUs, keys);
  EXPECT_TRUE(keys.codes.empty());
  EXPECT_EQ(decoder.DeadlineUs(), Host::kForever);
  decoder.Feed("x", KeyDecoder::kReportTimeoutUs + 1, keys);
  EXPECT_EQ(keys.codes, std::vector<int>{'x'});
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

// Feeds each piece at its time as the host does, giving up on what waits at its deadline
// first; at the end, waits out every deadline.
std::vector<int> AsTheHostFeeds(KeyDecoder& decoder,
                                const std::vector<std::pair<std::string, std::int64_t>>& pieces) {
  Recorder keys;
  for (const auto& [bytes, at] : pieces) {
    while (decoder.DeadlineUs() <= at) decoder.Expire(decoder.DeadlineUs(), keys);
    decoder.Feed(bytes, at, keys);
  }
  while (decoder.DeadlineUs() != Host::kForever) decoder.Expire(decoder.DeadlineUs(), keys);
  return keys.codes;
}

// What a terminal answers to the start-up questions and to the questions a host asks later,
// and what it sends unasked.
const std::vector<std::string>& Answers() {
  static const std::vector<std::string> answers = {
      "\x1bP1$r0;38:2::1:2:3m\x1b\\",
      "\x1b_Gi=31;OK\x1b\\",
      "\x1b]4;1;rgb:aaaa/0000/0000\a",
      "\x1b]4;12;rgb:5555/5555/ffff\x1b\\",
      "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28;29c",
      "\x1b[>41;390;0c",
      "\x1b[12;40R",
      "\x1b[1;80R",
      "\x1b[6;16;8t",
      "\x1b[?1u",
      "\x1b[0n",
      "\x1b[?2026;2$y",
      "\x1b[I",
  };
  return answers;
}

// An answer that comes long after its question, split across reads however it is, even
// with more than the Esc timeout between the pieces, is never a key: the issue menu read a
// late DECRQSS answer's ESC as the Esc key and quit by itself.
TEST(KeyDecoder, LateAnswersSplitAcrossReadsAreNeverKeys) {
  constexpr std::int64_t kLate = 3000000;  // long after the start-up questions
  for (const std::string& answer : Answers()) {
    for (std::size_t cut = 2; cut < answer.size(); ++cut) {
      for (const std::int64_t gap : {30000, 150000, 1900000}) {
        KeyDecoder decoder;
        const std::vector<int> codes = AsTheHostFeeds(
            decoder, {{answer.substr(0, cut), kLate}, {answer.substr(cut), kLate + gap}});
        EXPECT_TRUE(codes.empty()) << answer.substr(1) << " cut at " << cut << ", " << gap;
        EXPECT_EQ(decoder.reports().total, 1) << answer.substr(1) << " cut at " << cut;
      }
    }
    // Byte by byte, 150 ms apart, after its first two; then a key, which is one.
    std::vector<std::pair<std::string, std::int64_t>> pieces = {{answer.substr(0, 2), kLate}};
    for (std::size_t k = 2; k < answer.size(); ++k) {
      pieces.emplace_back(answer.substr(k, 1), kLate + 150000 * static_cast<std::int64_t>(k));
    }
    pieces.emplace_back("q", kLate + 150000 * static_cast<std::int64_t>(answer.size()));
    KeyDecoder decoder;
    EXPECT_EQ(AsTheHostFeeds(decoder, pieces), std::vector<int>{'q'}) << answer.substr(1);
  }
  // The issue's case: the DECRQSS answer 2.3 s after the start, in three reads.
  KeyDecoder decoder;
  EXPECT_TRUE(
      AsTheHostFeeds(decoder,
                     {{"\x1bP1$r0;38:2:", 2300000}, {":1:2:3m\x1b", 2600000}, {"\\", 2900000}})
          .empty());
  EXPECT_EQ(decoder.reports().last_dcs, "1$r0;38:2::1:2:3m");
}

// A long string is swallowed to its end, only its first 4 KiB kept.
TEST(KeyDecoder, ALongStringIsSwallowedWholeAndOnlyItsStartKept) {
  const std::string body(10000, 'a');
  const std::string dcs = "\x1bP" + body + "\x1b\\";
  std::vector<std::pair<std::string, std::int64_t>> pieces;
  for (std::size_t at = 0; at < dcs.size(); at += 100) {
    pieces.emplace_back(dcs.substr(at, 100), static_cast<std::int64_t>(at) * 100);
  }
  pieces.emplace_back("q", 2000000);
  KeyDecoder decoder;
  EXPECT_EQ(AsTheHostFeeds(decoder, pieces), std::vector<int>{'q'});
  const TerminalReports& r = decoder.reports();
  EXPECT_EQ(r.dcs_strings, 1);
  EXPECT_EQ(r.last_dcs, body.substr(0, KeyDecoder::kLongestKept));
  ASSERT_EQ(r.recent.size(), 1u);
  EXPECT_EQ(r.recent[0], "\x1bP" + body.substr(0, KeyDecoder::kLongestKept) + "\x1b\\");
}

// A string left unended gives the keyboard back after a pause, and at the next Esc.
TEST(KeyDecoder, AStringLeftUnendedIsDroppedAfterAPauseOrAtAnEsc) {
  KeyDecoder decoder;
  EXPECT_EQ(AsTheHostFeeds(
                decoder,
                {{"\x1bPabc", 0}, {"d", 1000000}, {"x", 1000000 + KeyDecoder::kReportTimeoutUs}}),
            std::vector<int>{'x'});
  KeyDecoder at_esc;
  // The Esc that ends it starts what follows: Esc twice is Esc twice.
  EXPECT_EQ(AsTheHostFeeds(at_esc, {{"\x1b]abc", 0}, {"\x1b\x1b", 1000}}),
            (std::vector<int>{27, 27}));
  EXPECT_EQ(at_esc.reports().total, 0);
}

TEST(KeyDecoder, ReportsAreCountedAndKeptAsSentForTheHost) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed(
      "\x1b[?62;4c\x1b[12;40R\x1b[0n\x1b[?5u\x1b[I\x1bP1$r0m\x1b\\\x1b]4;1;rgb:1/2/3\a"
      "\x1b[>1;2c",
      0, keys);
  EXPECT_TRUE(keys.codes.empty());
  const TerminalReports& r = decoder.reports();
  EXPECT_EQ(r.device_attributes, 1);
  EXPECT_EQ(r.cursor_positions, 1);
  EXPECT_EQ(r.last_row, 12);
  EXPECT_EQ(r.last_col, 40);
  EXPECT_EQ(r.status_reports, 1);
  EXPECT_EQ(r.keyboard_flags, 1);
  EXPECT_EQ(r.last_keyboard_flags, 5);
  EXPECT_EQ(r.focus_events, 1);
  EXPECT_EQ(r.strings, 2);
  EXPECT_EQ(r.dcs_strings, 1);
  EXPECT_EQ(r.osc_strings, 1);
  EXPECT_EQ(r.last_dcs, "1$r0m");
  EXPECT_EQ(r.last_osc, "4;1;rgb:1/2/3");
  EXPECT_EQ(r.secondary_attributes, 1);
  EXPECT_EQ(r.total, 8);
  ASSERT_EQ(r.recent.size(), 8u);
  EXPECT_EQ(r.recent[0], "\x1b[?62;4c");
  EXPECT_EQ(r.recent[6], "\x1b]4;1;rgb:1/2/3\a");
  // As sent, they are answers to an answer reader.
  AnswerReader reader;
  for (const std::string& report : r.recent) reader.Feed(report);
  EXPECT_TRUE(reader.answers().complete);
  EXPECT_TRUE(reader.answers().sixel);
  EXPECT_TRUE(reader.answers().kitty_keyboard);
  // Only the newest are kept; the newest is the last.
  for (int k = 0; k < 40; ++k) decoder.Feed("\x1b[" + std::to_string(k + 2) + ";1R", 0, keys);
  EXPECT_EQ(r.total, 48);
  ASSERT_EQ(r.recent.size(), KeyDecoder::kRecentReports);
  EXPECT_EQ(r.recent.back(), "\x1b[41;1R");
  EXPECT_TRUE(keys.codes.empty());
}

// Each answer or report counted as its kind: its marker, its final byte, whether it has
// intermediate bytes or parameters decide which; a turn of the wheel is a key and no report.
TEST(KeyDecoder, EachReportIsCountedAsItsKind) {
  using Counter = std::int64_t TerminalReports::*;
  struct Case {
    const char* name;
    std::string bytes;
    Counter counter;  // nullptr: no report
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"DA1", "\x1b[?1;2c", &TerminalReports::device_attributes, {}},
      {"DA1 with intermediates", "\x1b[?1$c", &TerminalReports::other_reports, {}},
      {"DA2", "\x1b[>1;2c", &TerminalReports::secondary_attributes, {}},
      {"DA2's marker, another final", "\x1b[>1;2x", &TerminalReports::other_reports, {}},
      {"DA2's marker, the flags' final", "\x1b[>1u", &TerminalReports::other_reports, {}},
      {"another marker", "\x1b[=1;2c", &TerminalReports::other_reports, {}},
      {"a private mode", "\x1b[?25h", &TerminalReports::other_reports, {}},
      {"DSR", "\x1b[0n", &TerminalReports::status_reports, {}},
      {"private DSR", "\x1b[?10n", &TerminalReports::status_reports, {}},
      {"DSR with intermediates", "\x1b[0$n", &TerminalReports::other_reports, {}},
      {"keyboard flags", "\x1b[?1u", &TerminalReports::keyboard_flags, {}},
      {"a cursor position", "\x1b[12;40R", &TerminalReports::cursor_positions, {}},
      {"a position with a third number", "\x1b[1;2;3R", &TerminalReports::cursor_positions, {}},
      {"a cursor position with its page", "\x1b[?3;7;1R", &TerminalReports::cursor_positions, {}},
      {"focus in", "\x1b[I", &TerminalReports::focus_events, {}},
      {"focus out", "\x1b[O", &TerminalReports::focus_events, {}},
      {"focus's final with a parameter", "\x1b[1I", &TerminalReports::other_reports, {}},
      {"a window size", "\x1b[6;16;8t", &TerminalReports::other_reports, {}},
      {"a mode report", "\x1b[?2026;2$y", &TerminalReports::other_reports, {}},
      {"a cursor style", "\x1b[1 q", &TerminalReports::other_reports, {}},
      {"a key's final with intermediates", "\x1b[5 ~", &TerminalReports::other_reports, {}},
      {"a click", "\x1b[<0;1;1M", &TerminalReports::other_reports, {}},
      {"a wheel's release", "\x1b[<64;1;1m", &TerminalReports::other_reports, {}},
      {"the wheel with intermediates", "\x1b[<64;1;1$M", &TerminalReports::other_reports, {}},
      {"a click in the old form", "\x1b[M !!", &TerminalReports::other_reports, {}},
      {"the wheel", "\x1b[<64;1;1M", nullptr, {0, 72}},
      {"the wheel in the old form", "\x1b[Ma!!", nullptr, {0, 80}},
      {"a DCS", "\x1bPx\x1b\\", &TerminalReports::dcs_strings, {}},
      {"an OSC", "\x1b]x\a", &TerminalReports::osc_strings, {}},
      {"an APC", "\x1b_x\x1b\\", &TerminalReports::strings, {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Recorder keys;
    decoder.Feed(c.bytes, 0, keys);
    EXPECT_EQ(keys.codes, c.codes) << c.name;
    const TerminalReports& r = decoder.reports();
    EXPECT_EQ(r.total, c.counter != nullptr ? 1 : 0) << c.name;
    if (c.counter != nullptr) {
      EXPECT_EQ(r.*(c.counter), 1) << c.name;
    }
    const bool string = c.bytes[1] == 'P' || c.bytes[1] == ']' || c.bytes[1] == '_';
    EXPECT_EQ(r.strings, string ? 1 : 0) << c.name;
  }
}

// A report's numbers as the host reads them: missing ones are 1 (a position) or 0 (flags).
TEST(KeyDecoder, AReportsNumbersAreKept) {
  struct Case {
    std::string bytes;
    int row, col, flags;
    bool disambiguated;
  };
  const Case cases[] = {
      {"\x1b[12;40R", 12, 40, -1, false}, {"\x1b[?3;7;1R", 3, 7, -1, false},
      {"\x1b[?R", 1, 1, -1, false},       {"\x1b[;20R", 1, 20, -1, false},
      {"\x1b[?u", 0, 0, 0, false},        {"\x1b[?3u", 0, 0, 3, true},
      {"\x1b[?2u", 0, 0, 2, false},       {"\x1b[?1:5u", 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Recorder keys;
    decoder.Feed(c.bytes, 0, keys);
    EXPECT_EQ(decoder.reports().last_row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(decoder.reports().last_col, c.col) << c.bytes.substr(1);
    EXPECT_EQ(decoder.reports().last_keyboard_flags, c.flags) << c.bytes.substr(1);
    EXPECT_EQ(decoder.disambiguated(), c.disambiguated) << c.bytes.substr(1);
  }
}

// CSI 1 ; 2 R is Shift+F3 and the cursor's position at row 1, column 2 alike: a report
// while the host has asked for one, else the key.
TEST(KeyDecoder, ACursorReportThatReadsAsF3IsAReportOnlyWhileOneIsAskedFor) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.ExpectCursorReport();
  decoder.Feed("\x1b[1;2R", 0, keys);
  EXPECT_TRUE(keys.codes.empty());
  EXPECT_EQ(decoder.reports().cursor_positions, 1);
  decoder.Feed("\x1b[1;2R", 0, keys);  // the question is answered: this one is the key
  EXPECT_EQ(keys.codes, (std::vector<int>{0, 61}));
  decoder.ExpectCursorReport();
  decoder.Feed("\x1b[7;2R", 0, keys);  // plainly a report, and the answer
  decoder.Feed("\x1b[1;5R", 0, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{0, 61, 0, 61}));
  EXPECT_EQ(decoder.reports().cursor_positions, 2);
  decoder.ExpectCursorReport();
  decoder.Feed("\x1b[?1;2;1R", 0, keys);  // the answer with its page
  decoder.Feed("\x1b[1;2R", 0, keys);
  EXPECT_EQ(keys.codes, (std::vector<int>{0, 61, 0, 61, 0, 61}));
  EXPECT_EQ(decoder.reports().cursor_positions, 3);
}

// The program looks at its keyboard and finds it empty, as a flush ends: an Esc held back
// then was typed before, and is given at once so the flush takes it, instead of coming out
// after the flush and acting on the screen the flush made ready.
TEST(KeyDecoder, AnEscHeldAtALookIsGivenAtOnceAndOnlyOnce) {
  KeyDecoder decoder;
  Recorder flushed, after;
  decoder.Feed("\x1b", 0, flushed);
  decoder.Look(flushed);
  EXPECT_EQ(flushed.codes, std::vector<int>{27});
  decoder.Look(flushed);
  decoder.Expire(KeyDecoder::kEscTimeoutUs, after);
  EXPECT_EQ(flushed.codes, std::vector<int>{27});
  EXPECT_TRUE(after.codes.empty());
  EXPECT_EQ(decoder.DeadlineUs(), Host::kForever);

  struct Case {
    const char* name;
    std::string before_look, after_look;
    std::vector<int> given_at_look, after;
  };
  const Case cases[] = {
      {"Esc, then a key", "\x1b", "x", {27}, {'x'}},
      {"Esc, then another Esc", "\x1b", "\x1b\x1b[B", {27}, {27, 0, 80}},
      {"the rest of an arrow it began", "\x1b", "[Aq", {27}, {'q'}},
      {"the rest of an SS3 key it began", "\x1b", "OPq", {27}, {'q'}},
      {"an arrow begun", "\x1b[", "Aq", {}, {'q'}},
      {"Page Down begun", "\x1b[6", "~\x1b[B", {}, {0, 80}},
      {"a character begun", "\xc3", "\xa9q", {}, {'q'}},
      {"an answer begun, still an answer", "\x1b", "[?62c", {27}, {}},
      {"a string begun", "\x1bP1$r", "0m\x1b\\q", {}, {'q'}},
      {"an SS3 key begun", "\x1bO", "Pq", {}, {'q'}},
      {"an SS3 key begun and left", "\x1bO2", "", {}, {}},
      {"a Linux console key begun", "\x1b[[", "Aq", {}, {'q'}},
      {"a kitty key begun", "\x1b[97;3", "u", {}, {}},
      {"a wheel turn begun, in the SGR form", "\x1b[<64;1;1", "Mq", {}, {'q'}},
      {"a wheel turn begun, in the old form", "\x1b[M", "`!!q", {}, {'q'}},
      {"a character begun, then cut short", "\xc3", "q", {}, {'q'}},
      {"nothing held", "q", "w", {'q'}, {'w'}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Recorder at_look, later;
    decoder.Feed(c.before_look, 0, at_look);
    decoder.Look(at_look);
    EXPECT_EQ(at_look.codes, c.given_at_look) << c.name;
    decoder.Feed(c.after_look, 10000, later);
    decoder.Expire(decoder.DeadlineUs(), later);
    EXPECT_EQ(later.codes, c.after) << c.name;
  }
}

// Where the terminal disambiguates, Esc is CSI 27 u, at once; a lone ESC byte is no key but
// the start of an answer, however long its rest takes.
TEST(KeyDecoder, WhereTheTerminalDisambiguatesALoneEscIsNoKey) {
  KeyDecoder decoder;
  Recorder keys;
  decoder.Feed("\x1b[?0u", 0, keys);
  EXPECT_FALSE(decoder.disambiguated());
  decoder.Feed("\x1b[?1u", 0, keys);
  EXPECT_TRUE(decoder.disambiguated());
  decoder.Feed("\x1b[27u", 0, keys);
  EXPECT_EQ(keys.codes, std::vector<int>{27});
  EXPECT_EQ(decoder.DeadlineUs(), Host::kForever);
  // An answer's ESC alone for a second, then its rest.
  EXPECT_TRUE(AsTheHostFeeds(decoder, {{"\x1b", 0}, {"P1$r0m\x1b\\", 1000000}}).empty());
  EXPECT_TRUE(AsTheHostFeeds(decoder, {{"\x1b", 0}}).empty());
  Recorder looked;
  decoder.Feed("\x1b", 0, looked);
  decoder.Look(looked);
  EXPECT_TRUE(looked.codes.empty());
  EXPECT_EQ(AsTheHostFeeds(decoder, {{"x", 10}}), std::vector<int>{'x'});
  // An ESC before a byte that starts no sequence is no Esc key either.
  EXPECT_EQ(AsTheHostFeeds(decoder, {{"\x1bx", 0}}), std::vector<int>{'x'});
  // Given back (a stop pops the flags): a lone ESC is the Esc key again.
  decoder.ForgetKeyboardFlags();
  EXPECT_EQ(AsTheHostFeeds(decoder, {{"\x1b", 0}}), std::vector<int>{27});
}

}  // namespace
}  // namespace rivex

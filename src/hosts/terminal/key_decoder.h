// The terminal's keyboard as the PC's: bytes in the forms terminals send become ASCII codes
// and extended keys (0 then a scan code). Fed incrementally, so a sequence split across two
// reads acts once; a lone Esc is known only when nothing follows it for a short while.
//
// What the terminal sends that is no key is taken whole and dropped, however late it comes
// and however it is split across reads: strings (DCS, OSC, APC, PM, SOS, up to ST or BEL),
// answers and reports (device attributes, cursor positions, device status, the kitty
// keyboard protocol's flags, window sizes, mode reports), focus events, the mouse's reports
// but the wheel's, which are Up and Down. The host can learn what came in reports(). A
// decoder is a pure function of the bytes, the times they came at, and the host's calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/key_codes.h"

namespace rivex {

namespace scan = keys;  // the extended keys the terminal can send

// What the terminal sent that was no key: answers to questions (however late), reports it
// sends unasked. Counters only grow, so the host can tell that an answer to a question it
// sent has come back by comparing a count with the one it saw when it asked.
struct TerminalReports {
  std::int64_t device_attributes = 0;     // DA1 answers, CSI ? ... c
  std::int64_t secondary_attributes = 0;  // DA2 answers, CSI > ... c
  std::int64_t cursor_positions = 0;      // CPR, CSI row ; col R (and CSI ? row ; col ; page R)
  std::int64_t status_reports = 0;        // DSR answers, CSI ... n (CSI ? ... n too)
  std::int64_t keyboard_flags = 0;        // the kitty keyboard protocol's CSI ? flags u
  std::int64_t focus_events = 0;          // CSI I and CSI O
  std::int64_t other_reports = 0;         // any other control sequence no key is (CSI 6;h;w t...)
  std::int64_t strings = 0;               // DCS, OSC, APC, PM and SOS, each up to ST or BEL
  std::int64_t dcs_strings = 0;           // of them DCS
  std::int64_t osc_strings = 0;           // of them OSC
  std::int64_t total = 0;                 // all of the above
  int last_row = 0, last_col = 0;         // the last CPR's, 1-based
  int last_keyboard_flags = -1;           // the last CSI ? flags u's flags
  std::string last_dcs;  // the last DCS's body, after ESC P and before ST; its first 4 KiB
  std::string last_osc;  // the last OSC's body, after ESC ] and before ST or BEL; the same
  // The last kRecentReports of them all, oldest first, each as the terminal sent it (ESC and
  // terminator included, a long one cut to its first 4 KiB and its terminator): the newest
  // is number `total`, so those since the host last looked at `total` are its last ones.
  // Fed to an AnswerReader they are read as answers.
  std::vector<std::string> recent;
};

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence.
  static constexpr std::int64_t kEscTimeoutUs = 100000;
  // How long a sequence no key starts with (a string, a control sequence begun) waits for its
  // next byte; then what came of it is dropped, never taken as keys. A terminal sends an
  // answer in one go, so its bytes never come this far apart; a user who typed the start of
  // one (Alt+P is ESC P) gets the keyboard back after this pause or at the next Esc.
  static constexpr std::int64_t kReportTimeoutUs = 2000000;
  // What is kept of a long report; the rest is swallowed up to its end.
  static constexpr std::size_t kLongestKept = 4096;
  static constexpr std::size_t kRecentReports = 32;

  // Decodes bytes that arrived at `now_us`; every complete key goes to `keys`.
  void Feed(std::string_view bytes, std::int64_t now_us, KeySink& keys);
  // When what is held back must be given up on, or Host::kForever when nothing is.
  std::int64_t DeadlineUs() const;
  // At its deadline, a held-back Esc becomes the Esc key (an Esc O and its digits, Esc then
  // plain keys); a control sequence, a string or a character begun is dropped. An answer
  // whose ESC comes alone, the rest more than kEscTimeoutUs later, is the one thing that can
  // still read as Esc: a lone ESC byte is what the Esc key sends, except where the terminal
  // disambiguates (below).
  void Expire(std::int64_t now_us, KeySink& keys);

  // The program has looked at its keyboard and found it empty, as a flush of the keyboard
  // ends: what is held back now was typed before that look. A lone Esc is given to `keys`
  // now, so that a flush takes it with the rest rather than meeting it after its timeout,
  // and the sequence it may have begun gives no key when its rest comes; a key sequence
  // begun gives no key when it ends. Strings and reports are dropped as ever.
  void Look(KeySink& keys);

  // The reports taken so far and dropped, none of them a key.
  const TerminalReports& reports() const { return reports_; }
  // The host has asked for the cursor's position (CSI 6 n). A report of row 1 and column 2
  // to 16 reads just like F3 with a modifier (CSI 1 ; 2 R is Shift+F3): it is taken as a
  // report only while a question is out; every other CSI row ; col R always is one. Each
  // report taken answers one question.
  void ExpectCursorReport() { ++cursor_questions_; }

  // Whether the terminal has said it disambiguates keys (the kitty keyboard protocol's flag
  // 1, in its last CSI ? flags u): Esc then comes as CSI 27 u, at once, so a lone ESC byte is
  // no key but the start of something the terminal sends, and never becomes the Esc key.
  bool disambiguated() const { return disambiguated_; }
  // The terminal's keyboard flags were given back (popped): Esc is a lone ESC byte again.
  void ForgetKeyboardFlags() { disambiguated_ = false; }

 private:
  enum class State {
    kGround,
    kEscape,
    kSs3,
    kCsi,
    kLinuxFunction,
    kOldMouse,
    kString,
    kStringEscape,
    kUtf8
  };

  // A control sequence in its parts, as the decoder reads one that has ended.
  struct ControlSequence;

  // Each byte goes to its state's step: the sequence held goes on, or ends (its key given
  // or its report taken), or is dropped and the byte read afresh.
  void Byte(unsigned char c, KeySink& keys);
  void Ground(unsigned char c, KeySink& keys);
  void Escape(unsigned char c, KeySink& keys);
  void Ss3(unsigned char c, KeySink& keys);
  void Csi(unsigned char c, KeySink& keys);
  void LinuxFunction(unsigned char c, KeySink& keys);
  void OldMouse(unsigned char c, KeySink& keys);
  void String(unsigned char c);
  void StringEscape(unsigned char c, KeySink& keys);
  void Utf8(unsigned char c, KeySink& keys);
  void Begin(State state, unsigned char c);
  void StartAfresh(unsigned char c, KeySink& keys);
  void Hold(unsigned char c);
  // A sequence's key, or none when it was typed before a look.
  void Key(KeySink& keys, std::uint8_t code);
  void Extended(KeySink& keys, std::uint8_t scan_code);
  void Character(KeySink& keys, char32_t code_point);
  void EndCsi(KeySink& keys);
  void EndReport(const ControlSequence& sequence, KeySink& keys);
  void EndKey(const ControlSequence& sequence, KeySink& keys);
  bool TakenAsCursorReport(const ControlSequence& sequence) const;
  void CursorPosition(long row, long col);
  void KeyboardFlags(long flags);
  void KittyKey(KeySink& keys, long code, long modifiers, long event);
  bool Wheel(KeySink& keys, long button);
  void EndString(std::string_view terminator);
  void Report(std::int64_t& counter);
  void Reset();

  State state_ = State::kGround;
  std::string held_;  // the sequence so far, from its ESC (or a UTF-8 lead), kLongestKept at most
  bool cut_ = false;  // held_ is only the start of it
  std::size_t utf8_left_ = 0;
  bool looked_ = false;  // what is held was typed before a look: it gives no key
  bool disambiguated_ = false;
  std::int64_t last_byte_us_ = 0;
  TerminalReports reports_;
  std::int64_t cursor_questions_ = 0;  // cursor-position questions not yet answered
};

}  // namespace rivex

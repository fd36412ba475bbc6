#include "hosts/terminal/key_decoder.h"

#include <algorithm>
#include <optional>

#include "hosts/look/cp437.h"

namespace rivex {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
// SS3 sequences with more modifier digits than this are no keys; they are dropped.
constexpr std::size_t kLongestSs3 = 32;

// A form a key is sent in and the key's scan code.
template <typename Form>
struct KeyForm {
  Form form;
  std::uint8_t key;
};

// The keys of final letters, as SS3 sequences and CSI sequences both send them: the arrows,
// Home, End, and F1 to F4 (as CSI 1 ; m P too, with a modifier).
constexpr KeyForm<char> kLetterKeys[] = {
    {'A', scan::kUp},     {'B', scan::kDown},   {'C', scan::kRight}, {'D', scan::kLeft},
    {'H', scan::kHome},   {'F', scan::kEnd},    {'P', scan::kF1},    {'Q', scan::kF1 + 1},
    {'R', scan::kF1 + 2}, {'S', scan::kF1 + 3},
};

// The keys of CSI number ~, by the number: Home and End in the VT220's form (1, 4) and in
// rxvt's (7, 8); F1 to F5 (the kitty keyboard protocol sends F3 as CSI 13 ~), then F6 to
// F10 with 16 skipped, as on a VT220.
constexpr KeyForm<long> kTildeKeys[] = {
    {1, scan::kHome},    {2, scan::kInsert},   {3, scan::kDelete},  {4, scan::kEnd},
    {5, scan::kPageUp},  {6, scan::kPageDown}, {7, scan::kHome},    {8, scan::kEnd},
    {11, scan::kF1},     {12, scan::kF1 + 1},  {13, scan::kF1 + 2}, {14, scan::kF1 + 3},
    {15, scan::kF1 + 4}, {17, scan::kF1 + 5},  {18, scan::kF1 + 6}, {19, scan::kF1 + 7},
    {20, scan::kF1 + 8}, {21, scan::kF1 + 9},
};

// The key a table gives a form; 0 when it is none of ours.
template <typename Form, std::size_t N>
std::uint8_t KeyOf(const KeyForm<Form> (&table)[N], Form form) {
  for (const KeyForm<Form>& entry : table) {
    if (entry.form == form) return entry.key;
  }
  return 0;
}

// The key of a CSI sequence's final byte and first parameter; 0 when it is none of ours.
std::uint8_t CsiKey(char final, long first_param) {
  return final == '~' ? KeyOf(kTildeKeys, first_param) : KeyOf(kLetterKeys, final);
}

// The final bytes of the CSI sequences keys are sent as; a CSI sequence with any other is
// a report (or a key of no use to us, which is dropped just the same).
bool KeyFinal(char final) {
  return std::string_view("ABCDEFGHPQRSZ~u").find(final) != std::string_view::npos;
}

// A final byte of a control sequence or an SS3 key.
bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// Length of the UTF-8 character that `lead` starts, 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of a whole UTF-8 character.
char32_t Utf8CodePoint(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  char32_t code_point = lead & (0x7F >> bytes.size());
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  }
  return code_point;
}

// The numbers of a control sequence's parameters: `params[i][j]` is sub-parameter j of
// parameter i (CSI 97;5:3 u), -1 where it is empty or missing.
struct Parameters {
  static constexpr int kKept = 3;
  long at[kKept][kKept] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
  int count = 0;  // parameters present, however many

  long Get(int i, int j, long otherwise) const {
    return i < kKept && j < kKept && at[i][j] >= 0 ? at[i][j] : otherwise;
  }
};

Parameters ParseParameters(std::string_view params) {
  Parameters p;
  if (params.empty()) return p;
  p.count = 1;
  int i = 0, j = 0;
  for (const char c : params) {
    if (c == ';') {
      ++i;
      j = 0;
      ++p.count;
    } else if (c == ':') {
      ++j;
    } else if (c >= '0' && c <= '9' && i < Parameters::kKept && j < Parameters::kKept) {
      long& n = p.at[i][j];
      n = std::min<long>((n < 0 ? 0 : n) * 10 + (c - '0'), 9999999);
    }
  }
  return p;
}

// The answers and reports told apart by their marker and final byte, each with no
// intermediate bytes, and what each is counted as. Any other control sequence in no key's
// form is counted among other_reports: window sizes, mode reports, mouse reports...
struct ReportForm {
  char marker;  // 0 for none
  char final;
  bool bare;  // only with no parameters
  std::int64_t TerminalReports::*counter;
};
constexpr ReportForm kReportForms[] = {
    {'?', 'c', false, &TerminalReports::device_attributes},     // DA1
    {'?', 'u', false, &TerminalReports::keyboard_flags},        // the kitty keyboard flags
    {'?', 'n', false, &TerminalReports::status_reports},        // DSR
    {'?', 'R', false, &TerminalReports::cursor_positions},      // DECXCPR, row ; col ; page
    {'>', 'c', false, &TerminalReports::secondary_attributes},  // DA2
    {0, 'n', false, &TerminalReports::status_reports},          // DSR
    {0, 'I', true, &TerminalReports::focus_events},             // focus in
    {0, 'O', true, &TerminalReports::focus_events},             // focus out
};

// The modifiers of a kitty key, sent as 1 + the bits of shift 1, alt 2, ctrl 4, super 8,
// hyper 16, meta 32, caps lock 64 and num lock 128. The locks change nothing here, and no
// PC key has super, hyper or meta.
struct KittyModifiers {
  bool shift, alt, ctrl;
  bool none_on_a_pc;
};

KittyModifiers ReadKittyModifiers(long sent) {
  const long m = (sent > 0 ? sent - 1 : 0) & ~(64L | 128L);
  return {(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & (8 | 16 | 32)) != 0};
}

// The kitty keyboard protocol's codes of the keys sent as one byte whatever the modifiers,
// and that byte: Esc, Enter, Backspace in either form, and Enter on the keypad.
constexpr struct {
  long code, sent;
} kKittyOneByteKeys[] = {{27, 27}, {13, 13}, {127, 127}, {8, 8}, {57414, 13}};

// The code Ctrl makes of a character: 0 of a space and @, the control code of a letter or of
// @ to _, DEL of ?; any other character is itself.
long WithCtrl(long c) {
  if (c == ' ' || c == '@') return 0;
  if (c >= 'a' && c <= 'z') return c - 96;
  if (c >= '@' && c <= '_') return c & 0x1F;
  if (c == '?') return 127;
  return c;
}

// The code a terminal without the kitty keyboard protocol sends for its key `code` with
// these modifiers, Alt aside; none for a key it sends as no one code.
std::optional<long> LegacyCode(long code, const KittyModifiers& held) {
  for (const auto& [kitty, sent] : kKittyOneByteKeys) {
    if (code == kitty) return sent;
  }
  if (code == 9) {  // Tab; Shift+Tab none, as the legacy CSI Z gives no key for either
    if (held.shift) return std::nullopt;
    return 9;
  }
  // A control code, a key in the private area (the keypad's), or past Unicode: none.
  if (code < 32 || (code >= 57344 && code <= 63743) || code > 0x10FFFF) return std::nullopt;
  if (held.ctrl) return WithCtrl(code);
  if (held.shift && code >= 'a' && code <= 'z') return code - 32;
  return code;
}

}  // namespace

// ESC [, a marker (one of < = > ?) or none, the parameters, intermediate bytes or none, and
// the final byte.
struct KeyDecoder::ControlSequence {
  explicit ControlSequence(std::string_view whole) : final(whole.back()) {
    std::string_view body = whole.substr(2, whole.size() - 3);
    if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) {
      marker = body[0];
      body.remove_prefix(1);
    }
    std::size_t params_end = body.size();
    while (params_end > 0 && body[params_end - 1] >= 0x20 && body[params_end - 1] <= 0x2F) {
      --params_end;
    }
    intermediates = params_end < body.size();
    params = ParseParameters(body.substr(0, params_end));
  }

  // This marker (0 for none) and this final byte, with no intermediate bytes.
  bool Is(char with_marker, char with_final) const {
    return marker == with_marker && final == with_final && !intermediates;
  }
  // Keys are sent with no marker, no intermediates and a final byte of theirs.
  bool KeysForm() const { return marker == 0 && !intermediates && KeyFinal(final); }
  // What a sequence in no key's form is counted as.
  std::int64_t TerminalReports::*Counter() const {
    for (const ReportForm& form : kReportForms) {
      if (Is(form.marker, form.final) && (!form.bare || params.count == 0)) return form.counter;
    }
    return &TerminalReports::other_reports;
  }

  char final;
  char marker = 0;
  bool intermediates = false;
  Parameters params;
};

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_us, KeySink& keys) {
  if (bytes.empty()) return;
  last_byte_us_ = now_us;
  for (const char c : bytes) Byte(static_cast<unsigned char>(c), keys);
}

std::int64_t KeyDecoder::DeadlineUs() const {
  switch (state_) {
    case State::kGround:
      return Host::kForever;
    case State::kEscape:
      // Where Esc comes as CSI 27 u, a lone ESC byte is the start of something the terminal
      // sends, and may wait as long as any of those.
      return last_byte_us_ + (disambiguated_ ? kReportTimeoutUs : kEscTimeoutUs);
    case State::kSs3:
    case State::kUtf8:
      return last_byte_us_ + kEscTimeoutUs;
    default:
      // A control sequence begun (no user types Esc [ and more within a tenth of a second;
      // an answer split across reads does), or a string: never keys.
      return last_byte_us_ + kReportTimeoutUs;
  }
}

void KeyDecoder::Expire(std::int64_t now_us, KeySink& keys) {
  if (now_us < DeadlineUs()) return;
  switch (state_) {
    case State::kEscape:
      if (!disambiguated_) Key(keys, 27);
      break;
    case State::kSs3:  // Esc, O, and what digits came, as keys
      if (!looked_) {
        for (const char c : held_) keys.PushKey(static_cast<std::uint8_t>(c));
      }
      break;
    default:  // a cut character, a report or a string begun: dropped
      break;
  }
  Reset();
}

void KeyDecoder::Look(KeySink& keys) {
  if (looked_) return;
  switch (state_) {
    case State::kEscape:
      if (!disambiguated_) keys.PushKey(27);
      looked_ = true;
      return;
    case State::kSs3:
    case State::kCsi:
    case State::kLinuxFunction:
    case State::kOldMouse:
    case State::kUtf8:
      looked_ = true;
      return;
    default:
      return;
  }
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  held_.clear();
  cut_ = false;
  utf8_left_ = 0;
  looked_ = false;
}

void KeyDecoder::Hold(unsigned char c) {
  // Room for the introducer and kLongestKept bytes of a string's body.
  if (held_.size() < kLongestKept + 2) {
    held_.push_back(static_cast<char>(c));
  } else {
    cut_ = true;
  }
}

void KeyDecoder::Key(KeySink& keys, std::uint8_t code) {
  if (looked_) return;
  switch (code) {
    case '\r':
    case '\n':
      keys.PushKey(13);
      return;  // Enter
    case 0x7F:
    case 0x08:
      keys.PushKey(8);
      return;  // Backspace in either form
    case 0x00:
      keys.PushKey(0);
      keys.PushKey(3);
      return;  // Ctrl-@ is 0 then 3 on a PC
    default:
      keys.PushKey(code);
      return;  // Tab 9, Ctrl-C 3, Esc 27, printable ASCII
  }
}

void KeyDecoder::Extended(KeySink& keys, std::uint8_t scan_code) {
  if (looked_ || scan_code == 0) return;
  keys.PushKey(0);
  keys.PushKey(scan_code);
}

// A character typed, as its code page 437 code. One with none is no key, nor is one whose
// code is a control code's glyph (a pasted note sign is not Enter).
void KeyDecoder::Character(KeySink& keys, char32_t code_point) {
  const int code = Cp437FromUnicode(code_point);
  if (code >= 32 && code != 127 && !looked_) keys.PushKey(static_cast<std::uint8_t>(code));
}

void KeyDecoder::Byte(unsigned char c, KeySink& keys) {
  switch (state_) {
    case State::kGround:
      Ground(c, keys);
      return;
    case State::kEscape:
      Escape(c, keys);
      return;
    case State::kSs3:
      Ss3(c, keys);
      return;
    case State::kCsi:
      Csi(c, keys);
      return;
    case State::kLinuxFunction:
      LinuxFunction(c, keys);
      return;
    case State::kOldMouse:
      OldMouse(c, keys);
      return;
    case State::kString:
      String(c);
      return;
    case State::kStringEscape:
      StringEscape(c, keys);
      return;
    case State::kUtf8:
      Utf8(c, keys);
      return;
  }
}

// The sequence goes on in `state`, `c` held.
void KeyDecoder::Begin(State state, unsigned char c) {
  state_ = state;
  Hold(c);
}

// What is held is dropped, and `c` is read as if it had never been.
void KeyDecoder::StartAfresh(unsigned char c, KeySink& keys) {
  Reset();
  Ground(c, keys);
}

// Nothing held: an ESC or a UTF-8 lead starts a sequence, any other ASCII byte is a key.
void KeyDecoder::Ground(unsigned char c, KeySink& keys) {
  if (c == kEsc) {
    state_ = State::kEscape;
    held_.assign(1, static_cast<char>(c));
    return;
  }
  if (c < 0x80) {
    Key(keys, c);
    return;
  }
  const std::size_t n = Utf8Length(c);
  if (n == 0) return;  // a stray continuation byte or a byte no UTF-8 starts with
  state_ = State::kUtf8;
  held_.assign(1, static_cast<char>(c));
  utf8_left_ = n - 1;
}

// After an ESC: the byte that says what it starts, or a byte that starts nothing.
void KeyDecoder::Escape(unsigned char c, KeySink& keys) {
  static constexpr struct {
    unsigned char introducer;
    State state;
  } kIntroduced[] = {
      {'[', State::kCsi},     // a control sequence
      {'O', State::kSs3},     // an SS3 key
      {'P', State::kString},  // DCS
      {']', State::kString},  // OSC
      {'_', State::kString},  // APC
      {'^', State::kString},  // PM
      {'X', State::kString},  // SOS
  };
  for (const auto& [introducer, state] : kIntroduced) {
    if (c == introducer) {
      Begin(state, c);
      return;
    }
  }
  if (c == '\\') {  // ST with no string before it: the end of one given up on
    Reset();
    return;
  }
  // Esc alone, before a byte that starts no sequence (Alt+x is Esc, x)
  if (!disambiguated_) Key(keys, 27);
  StartAfresh(c, keys);
}

// ESC O, modifier digits, and the final letter of an arrow, Home, End or F1 to F4.
void KeyDecoder::Ss3(unsigned char c, KeySink& keys) {
  if ((c >= '0' && c <= '9') || c == ';') {
    if (held_.size() >= kLongestSs3) {
      StartAfresh(c, keys);
    } else {
      Hold(c);
    }
    return;
  }
  if (IsFinal(c)) {
    Extended(keys, KeyOf(kLetterKeys, static_cast<char>(c)));
    Reset();
    return;
  }
  StartAfresh(c, keys);  // malformed: what came so far is dropped
}

// ESC [, parameters and intermediate bytes, a final byte; or, at once, the Linux console's
// F1 to F5 (ESC [ [ A to E) or a mouse report in the old form (ESC [ M and three bytes).
void KeyDecoder::Csi(unsigned char c, KeySink& keys) {
  if (held_.size() == 2 && c == '[') {
    Begin(State::kLinuxFunction, c);
    return;
  }
  if (held_.size() == 2 && c == 'M') {
    Begin(State::kOldMouse, c);
    return;
  }
  if (c >= 0x20 && c <= 0x3F) {
    Hold(c);
    return;
  }
  if (IsFinal(c)) {
    held_.push_back(static_cast<char>(c));  // the final byte, kept even past the limit
    EndCsi(keys);
    Reset();
    return;
  }
  StartAfresh(c, keys);  // malformed: what came so far is dropped
}

// ESC [ [ and a letter: A to E are F1 to F5.
void KeyDecoder::LinuxFunction(unsigned char c, KeySink& keys) {
  if (!IsFinal(c)) {
    StartAfresh(c, keys);
    return;
  }
  if (c >= 'A' && c <= 'E') Extended(keys, static_cast<std::uint8_t>(scan::kF1 + (c - 'A')));
  Reset();
}

// ESC [ M, then the button, column and row, each + 32.
void KeyDecoder::OldMouse(unsigned char c, KeySink& keys) {
  Hold(c);
  if (held_.size() < 6) return;
  if (!Wheel(keys, static_cast<unsigned char>(held_[3]) - 32L)) Report(reports_.other_reports);
  Reset();
}

// A string's body, up to ST (ESC \) or BEL.
void KeyDecoder::String(unsigned char c) {
  if (c == kEsc) {
    state_ = State::kStringEscape;
  } else if (c == kBel) {
    EndString("\a");
    Reset();
  } else if (c == 0x18 || c == 0x1A) {  // CAN and SUB cancel a string, as in a terminal
    Reset();
  } else {
    Hold(c);
  }
}

// An ESC in a string: ST if a backslash follows.
void KeyDecoder::StringEscape(unsigned char c, KeySink& keys) {
  if (c == '\\') {
    EndString("\x1b\\");
    Reset();
    return;
  }
  // An ESC that is no ST ends the string unfinished (dropped) and starts what follows.
  StartAfresh(kEsc, keys);
  Escape(c, keys);
}

// The rest of a UTF-8 character, then the character.
void KeyDecoder::Utf8(unsigned char c, KeySink& keys) {
  if ((c & 0xC0) != 0x80) {  // cut short: dropped, and the byte starts afresh
    StartAfresh(c, keys);
    return;
  }
  Hold(c);
  if (--utf8_left_ > 0) return;
  Character(keys, Utf8CodePoint(held_));
  Reset();
}

void KeyDecoder::Report(std::int64_t& counter) {
  ++counter;
  ++reports_.total;
  reports_.recent.push_back(held_);
  if (reports_.recent.size() > kRecentReports) reports_.recent.erase(reports_.recent.begin());
}

void KeyDecoder::EndString(std::string_view terminator) {
  const char kind = held_[1];
  const std::string_view body = std::string_view(held_).substr(2);
  if (kind == 'P') {
    reports_.last_dcs.assign(body);
    ++reports_.dcs_strings;
  } else if (kind == ']') {
    reports_.last_osc.assign(body);
    ++reports_.osc_strings;
  }
  held_.append(terminator);
  Report(reports_.strings);
}

// held_ is a whole control sequence: ESC [, its parameters, its final byte.
void KeyDecoder::EndCsi(KeySink& keys) {
  const ControlSequence sequence(held_);
  if (!sequence.KeysForm()) {
    EndReport(sequence, keys);
  } else if (!cut_) {  // no key is sent this long
    EndKey(sequence, keys);
  }
}

// A control sequence in no key's form: an answer or a report, counted as its kind; but a
// mouse report's turn of the wheel is Up or Down.
void KeyDecoder::EndReport(const ControlSequence& sequence, KeySink& keys) {
  const Parameters& p = sequence.params;
  if (sequence.Is('<', 'M') || sequence.Is('<', 'm')) {
    // A mouse report, CSI < button ; column ; row M (m for a release).
    if (sequence.final == 'm' || !Wheel(keys, p.Get(0, 0, -1))) Report(reports_.other_reports);
    return;
  }
  if (sequence.Is('?', 'u')) KeyboardFlags(p.Get(0, 0, 0));
  if (sequence.Is('?', 'R')) CursorPosition(p.Get(0, 0, 1), p.Get(1, 0, 1));
  Report(reports_.*sequence.Counter());
}

// A control sequence in a key's form: the key, or the cursor's position in the form of F3.
void KeyDecoder::EndKey(const ControlSequence& sequence, KeySink& keys) {
  const Parameters& p = sequence.params;
  if (sequence.final == 'R' && TakenAsCursorReport(sequence)) {
    CursorPosition(p.Get(0, 0, 1), p.Get(1, 0, 1));
    Report(reports_.cursor_positions);
    return;
  }
  if (sequence.final == 'u') {
    KittyKey(keys, p.Get(0, 0, -1), p.Get(1, 0, 1), p.Get(1, 1, 1));
    return;
  }
  Extended(keys, CsiKey(sequence.final, p.Get(0, 0, 1)));
}

// CSI row ; col R. F3 with a modifier is CSI 1 ; m R, m from 2 to 16 (Shift+F3 is
// CSI 1 ; 2 R): exactly a report of row 1 and a column from 2 to 16. Such a report is
// taken as one only while the host has a question out; any other row or column is a
// report always, for no key is sent so.
bool KeyDecoder::TakenAsCursorReport(const ControlSequence& sequence) const {
  const Parameters& p = sequence.params;
  if (p.count < 2) return false;
  const long row = p.Get(0, 0, 1), col = p.Get(1, 0, 1);
  const bool could_be_f3 = row <= 1 && col >= 2 && col <= 16 && p.count == 2;
  return !could_be_f3 || cursor_questions_ > 0;
}

// The cursor's position, kept for the host; it answers a question the host asked.
void KeyDecoder::CursorPosition(long row, long col) {
  reports_.last_row = static_cast<int>(row);
  reports_.last_col = static_cast<int>(col);
  if (cursor_questions_ > 0) --cursor_questions_;
}

// The kitty keyboard protocol's flags, kept for the host; flag 1 disambiguates Esc.
void KeyDecoder::KeyboardFlags(long flags) {
  reports_.last_keyboard_flags = static_cast<int>(flags);
  disambiguated_ = (reports_.last_keyboard_flags & 1) != 0;
}

// A turn of the wheel is Up or Down, whatever Shift, Alt or Ctrl is held; any other button
// of the mouse is no key (false).
bool KeyDecoder::Wheel(KeySink& keys, long button) {
  constexpr long kModifiers = 4 | 8 | 16;
  if (button < 0) return false;
  switch (button & ~kModifiers) {
    case 64:
      Extended(keys, scan::kUp);
      return true;
    case 65:
      Extended(keys, scan::kDown);
      return true;
    default:
      return false;
  }
}

// A key in the kitty keyboard protocol's form, CSI code ; modifiers u, given as the bytes a
// terminal sends for it without the protocol would give it: Esc, Enter, Tab, Backspace, and
// characters with Ctrl (a control code) or Alt (Esc first).
void KeyDecoder::KittyKey(KeySink& keys, long code, long modifiers, long event) {
  if (event == 3) return;  // a release
  const KittyModifiers held = ReadKittyModifiers(modifiers);
  if (held.none_on_a_pc) return;
  const std::optional<long> sent = LegacyCode(code, held);
  if (!sent || looked_) return;
  if (held.alt) keys.PushKey(27);
  if (*sent < 0x80) {
    Key(keys, static_cast<std::uint8_t>(*sent));
  } else {
    Character(keys, static_cast<char32_t>(*sent));
  }
}

}  // namespace rivex

#include "hosts/terminal/key_decoder.h"

#include "hosts/render/cp437.h"

namespace rivex {

namespace {

constexpr char kEsc = '\x1b';
// Longer sequences than this are not keys; they are dropped rather than waited on.
constexpr std::size_t kMaxSequence = 32;

void Extended(KeySink& keys, std::uint8_t scan_code) {
  keys.PushKey(0);
  keys.PushKey(scan_code);
}

// The key of a final letter, as SS3 sequences and CSI sequences both send them; 0 when
// it is none of ours.
std::uint8_t LetterKey(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint8_t>(scan::kF1 + (final - 'P'));
    default:
      return 0;
  }
}

// The key of a CSI sequence's final byte and first parameter; 0 when it is none of ours.
std::uint8_t CsiKey(char final, int first_param) {
  if (final != '~') return LetterKey(final);  // arrows, Home, End; F1-F4 as CSI 1 ; m P
  switch (first_param) {
    case 1:  // Home in the VT220 form
    case 7:
      return scan::kHome;  // Home in the rxvt form
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:  // F1 to F5
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(scan::kF1 + first_param - 11);
    case 17:  // F6 to F10: 16 is skipped, as on a VT220
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(scan::kF1 + 5 + first_param - 17);
    default:
      return 0;
  }
}

enum class Parse { kKey, kIncomplete, kNotASequence };

struct Sequence {
  Parse result = Parse::kNotASequence;
  std::size_t length = 0;  // bytes taken, for kKey
  std::uint8_t scan = 0;   // 0: a sequence that is no key of ours, dropped
};

// A sequence that starts with Esc at `in[0]`.
Sequence ParseEscape(std::string_view in) {
  if (in.size() < 2) return {Parse::kIncomplete};
  if (in[1] == 'O') {  // SS3, with modifier digits in some terminals
    std::size_t j = 2;
    while (j < in.size() && j < kMaxSequence && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';'))
      ++j;
    if (j >= kMaxSequence) return {Parse::kKey, j};
    if (j == in.size()) return {Parse::kIncomplete};
    return {Parse::kKey, j + 1, LetterKey(in[j])};
  }
  if (in[1] != '[') return {Parse::kNotASequence};
  if (in.size() >= 3 && in[2] == '[') {  // the Linux console's F1 to F5: Esc [ [ A to E
    if (in.size() < 4) return {Parse::kIncomplete};
    const char c = in[3];
    return {Parse::kKey, 4,
            static_cast<std::uint8_t>(c >= 'A' && c <= 'E' ? scan::kF1 + (c - 'A') : 0)};
  }
  std::size_t j = 2;
  int first_param = -1;
  bool in_first = true, private_form = false;
  while (j < in.size() && j < kMaxSequence) {
    const unsigned char c = static_cast<unsigned char>(in[j]);
    if (c >= 0x40 && c <= 0x7E) {
      const std::uint8_t key =
          private_form ? 0 : CsiKey(static_cast<char>(c), first_param < 0 ? 1 : first_param);
      return {Parse::kKey, j + 1, key};
    }
    if (c < 0x20 || c > 0x3F) return {Parse::kKey, j};  // malformed: drop what came so far
    if (c >= '0' && c <= '9' && in_first) {
      first_param = (first_param < 0 ? 0 : first_param) * 10 + (c - '0');
      if (first_param > 9999) first_param = 9999;
    } else if (c == ';' || c == ':') {
      in_first = false;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_form = true;  // replies and mouse reports, not keys
    }
    ++j;
  }
  if (j >= kMaxSequence) return {Parse::kKey, j};
  return {Parse::kIncomplete};
}

// Length of the UTF-8 character that `lead` starts, 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void PlainKey(unsigned char c, KeySink& keys) {
  switch (c) {
    case '\r':
    case '\n':
      keys.PushKey(13);
      return;  // Enter
    case 0x7F:
    case 0x08:
      keys.PushKey(8);
      return;  // Backspace in either form
    case 0x00:
      Extended(keys, 3);
      return;  // Ctrl-@ is 0 then 3 on a PC
    default:
      keys.PushKey(c);
      return;  // Tab 9, Ctrl-C 3, printable ASCII
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_us, KeySink& keys) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_us_ = now_us;
  Decode(keys, false);
}

std::int64_t KeyDecoder::DeadlineUs() const {
  return pending_.empty() ? Host::kForever : last_byte_us_ + kEscTimeoutUs;
}

void KeyDecoder::Expire(std::int64_t now_us, KeySink& keys) {
  if (pending_.empty() || now_us < DeadlineUs()) return;
  Decode(keys, true);
}

// With `give_up`, what is still incomplete is taken as it stands: an Esc as the Esc key,
// a cut UTF-8 character dropped.
void KeyDecoder::Decode(KeySink& keys, bool give_up) {
  std::string_view in = pending_;
  std::size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == kEsc) {
      const Sequence s = ParseEscape(in.substr(i));
      if (s.result == Parse::kIncomplete && !give_up) break;
      if (s.result == Parse::kKey) {
        if (s.scan != 0) Extended(keys, s.scan);
        i += s.length;
      } else {  // Esc alone, or before a byte that starts no sequence
        keys.PushKey(27);
        ++i;
        give_up = false;  // what followed the Esc gets its own time
      }
      continue;
    }
    if (c < 0x80) {
      PlainKey(c, keys);
      ++i;
      continue;
    }
    const std::size_t n = Utf8Length(c);
    if (n == 0) {  // a stray continuation byte or a byte no UTF-8 starts with
      ++i;
      continue;
    }
    if (i + n > in.size()) {
      if (!give_up) break;
      i = in.size();
      continue;
    }
    char32_t code_point = c & (0x7F >> n);
    bool valid = true;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char cont = static_cast<unsigned char>(in[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      code_point = (code_point << 6) | (cont & 0x3F);
    }
    if (!valid) {
      ++i;
      continue;
    }
    // Glyphs of the control codes (a pasted note sign is not Enter) are not typed as keys.
    const int code = Cp437FromUnicode(code_point);
    if (code >= 32 && code != 127) keys.PushKey(static_cast<std::uint8_t>(code));
    i += n;
  }
  pending_.erase(0, i);
}

}  // namespace rivex

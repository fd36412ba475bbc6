/*
 * Turns SDL input into keyboard-buffer bytes by two routes that must not overlap, or one key would
 * be entered twice. KeyDownAction answers for keys that type no text and takes the first test that
 * matches, so the order of its tests decides combinations. Whatever falls through all of them
 * returns an empty action, leaving printable characters to TextKeys, which decodes UTF-8 and keeps
 * what code page 437 can show. No state is held between calls.
 */
#include "hosts/vga/key_map.h"

#include "hosts/look/cp437.h"
#include "platform/key_codes.h"

namespace rivex {

namespace {

KeyAction Codes(std::string codes) {
  return {KeyAction::Kind::kCodes, std::move(codes)};
}

KeyAction Code(std::uint8_t code) {
  // Parentheses pick the count-and-character constructor; braces would give two bytes, 1 and then
  // the code.
  return Codes(std::string(1, static_cast<char>(code)));
}

KeyAction Extended(std::uint8_t scan_code) {
  // The brace list keeps both bytes, where a C string would end at the leading 0.
  return Codes(std::string{static_cast<char>(keys::kExtended), static_cast<char>(scan_code)});
}

// The extended key of a navigation key, on its own block or on the keypad (which types
// digits instead while Num Lock is on); 0 when it is none.
std::uint8_t NavigationKey(SDL_Keycode key, bool num_lock) {
  switch (key) {
    case SDLK_UP:
      return keys::kUp;
    case SDLK_DOWN:
      return keys::kDown;
    case SDLK_LEFT:
      return keys::kLeft;
    case SDLK_RIGHT:
      return keys::kRight;
    case SDLK_PAGEUP:
      return keys::kPageUp;
    case SDLK_PAGEDOWN:
      return keys::kPageDown;
    case SDLK_HOME:
      return keys::kHome;
    case SDLK_END:
      return keys::kEnd;
    case SDLK_INSERT:
      return keys::kInsert;
    case SDLK_DELETE:
      return keys::kDelete;
    default:
      break;
  }
  if (num_lock) return 0;
  switch (key) {
    case SDLK_KP_8:
      return keys::kUp;
    case SDLK_KP_2:
      return keys::kDown;
    case SDLK_KP_4:
      return keys::kLeft;
    case SDLK_KP_6:
      return keys::kRight;
    case SDLK_KP_9:
      return keys::kPageUp;
    case SDLK_KP_3:
      return keys::kPageDown;
    case SDLK_KP_7:
      return keys::kHome;
    case SDLK_KP_1:
      return keys::kEnd;
    case SDLK_KP_0:
      return keys::kInsert;
    case SDLK_KP_PERIOD:
      return keys::kDelete;
    default:
      return 0;
  }
}

// The control code Ctrl gives with a key that is no letter, as on a PC; -1 for none.
int ControlOfSymbol(SDL_Keycode key) {
  // Each result is the low five bits of the ASCII symbol: [ is 0x5B, giving 27. Key codes ignore
  // Shift, so 6 and minus stand for ^ (30) and _ (31) as on a US keyboard.
  switch (key) {
    case SDLK_LEFTBRACKET:
      return 27;
    case SDLK_BACKSLASH:
      return 28;
    case SDLK_RIGHTBRACKET:
      return 29;
    case SDLK_6:
      return 30;
    case SDLK_MINUS:
      return 31;
    default:
      return -1;
  }
}

// Appends a code point as its code page 437 code, when it has one and it is no control.
void AddTyped(char32_t code_point, std::string& codes) {
  const int code = Cp437FromUnicode(code_point);
  if (code >= 32 && code != 127) codes += static_cast<char>(code);
}

}  // namespace

KeyAction KeyDownAction(SDL_Keycode key, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2;
  if (enter && alt) return {KeyAction::Kind::kFullScreen, {}};
  // Pause, and Scroll Lock as the keyboards without a Pause key have it.
  if (ctrl && (key == SDLK_PAUSE || key == SDLK_SCROLLLOCK)) return {KeyAction::Kind::kBreak, {}};
  if (enter) return Code(ctrl ? 10 : keys::kEnter);
  // A result of 0 is false, so a keypad digit under Num Lock passes on and arrives as typed text.
  if (const std::uint8_t scan = NavigationKey(key, (modifiers & KMOD_NUM) != 0)) {
    return Extended(scan);
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return Extended(static_cast<std::uint8_t>(keys::kF1 + (key - SDLK_F1)));
  }
  switch (key) {
    case SDLK_ESCAPE:
      return Code(keys::kEsc);
    case SDLK_BACKSPACE:
      return Code(ctrl ? 127 : 8);
    case SDLK_TAB:
      return shift ? Extended(15) : Code(9);
    default:
      break;
  }
  // Ctrl with Alt is left out because AltGr can be reported as that pair, and its character comes
  // as text.
  if (ctrl && !alt) {
    if (key >= SDLK_a && key <= SDLK_z) return Code(static_cast<std::uint8_t>(key - SDLK_a + 1));
    // Sent as an extended key because a lone 0 byte would read as the prefix of one.
    if (key == SDLK_2) return Extended(3);  // Ctrl-@
    if (const int code = ControlOfSymbol(key); code >= 0) {
      return Code(static_cast<std::uint8_t>(code));
    }
  }
  return {};
}

std::string TextKeys(std::string_view utf8) {
  std::string codes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
      // 0xC0 and 0xC1 could only start overlong forms, so they keep length 0 and are skipped.
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    }
    if (length == 0 || i + length > utf8.size()) {  // not a character's start: skipped
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits: for C3 A9 the mask is 0x1F, giving 3, and the
    // loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      code_point = (code_point << 6) | (cont & 0x3F);
    }
    if (!valid) {
      // Only the lead is dropped, so in C3 41 the A is still read.
      ++i;
      continue;
    }
    AddTyped(code_point, codes);
    i += length;
  }
  return codes;
}

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    // Scroll Lock counts here even though KeyDownAction makes it a break with Ctrl; this function
    // sees no modifiers.
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace rivex

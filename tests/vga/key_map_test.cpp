// The window's keys as the PC's: what each key press and each piece of typed text gives.
#include "hosts/vga/key_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivex {
namespace {

using Kind = KeyAction::Kind;

// Holds the key mapping to tables of expected results: KeyDownAction for presses, TextKeys for
// typed text, IsModifierKey for keys that only modify. A press that types a character must give
// kNone, since the character comes through TextKeys and would otherwise count twice. Extended keys
// give two bytes, a zero and then a scan code, so Ext(72) is 0 followed by 72. Ext builds the
// string from a character list because one made from a plain literal would end at the zero.
std::string Ext(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// The codes are a std::string so that a leading zero byte takes part in the comparison. They stay
// empty for each kind other than kCodes, and `name` serves only to tell which row failed.
struct PressCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t modifiers;
  Kind kind;
  std::string codes;
};

// Many rows differ from a neighbour in one modifier, to pin down what that modifier changes. Ctrl
// with a letter gives the letter's place in the alphabet, with or without Shift: C is 3, Z is 26
// (0x1a). Adding Alt to Ctrl takes the control code away again. Num Lock turns keypad 8 from an
// arrow into typed text but leaves keypad Enter as it is.
TEST(KeyMapTest, KeyPressesGiveThePcCodes) {
  const std::vector<PressCase> cases = {
      {"up", SDLK_UP, KMOD_NONE, Kind::kCodes, Ext(72)},
      {"down", SDLK_DOWN, KMOD_NONE, Kind::kCodes, Ext(80)},
      {"left", SDLK_LEFT, KMOD_NONE, Kind::kCodes, Ext(75)},
      {"right", SDLK_RIGHT, KMOD_NONE, Kind::kCodes, Ext(77)},
      {"page up", SDLK_PAGEUP, KMOD_NONE, Kind::kCodes, Ext(73)},
      {"page down", SDLK_PAGEDOWN, KMOD_NONE, Kind::kCodes, Ext(81)},
      {"home", SDLK_HOME, KMOD_NONE, Kind::kCodes, Ext(71)},
      {"end", SDLK_END, KMOD_NONE, Kind::kCodes, Ext(79)},
      {"insert", SDLK_INSERT, KMOD_NONE, Kind::kCodes, Ext(82)},
      {"delete", SDLK_DELETE, KMOD_NONE, Kind::kCodes, Ext(83)},
      {"shift-down is down", SDLK_DOWN, KMOD_LSHIFT, Kind::kCodes, Ext(80)},
      {"keypad 8 without Num Lock is up", SDLK_KP_8, KMOD_NONE, Kind::kCodes, Ext(72)},
      {"keypad 3 without Num Lock is page down", SDLK_KP_3, KMOD_NONE, Kind::kCodes, Ext(81)},
      {"keypad 1 without Num Lock is end", SDLK_KP_1, KMOD_NONE, Kind::kCodes, Ext(79)},
      {"keypad 8 with Num Lock types a digit", SDLK_KP_8, KMOD_NUM, Kind::kNone, ""},
      {"F1", SDLK_F1, KMOD_NONE, Kind::kCodes, Ext(59)},
      {"F10", SDLK_F10, KMOD_NONE, Kind::kCodes, Ext(68)},
      {"enter", SDLK_RETURN, KMOD_NONE, Kind::kCodes, "\r"},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NUM, Kind::kCodes, "\r"},
      {"ctrl-enter is a line feed", SDLK_RETURN, KMOD_LCTRL, Kind::kCodes, "\n"},
      {"esc", SDLK_ESCAPE, KMOD_NONE, Kind::kCodes, "\x1b"},
      {"backspace", SDLK_BACKSPACE, KMOD_NONE, Kind::kCodes, "\b"},
      {"tab", SDLK_TAB, KMOD_NONE, Kind::kCodes, "\t"},
      {"shift-tab", SDLK_TAB, KMOD_RSHIFT, Kind::kCodes, Ext(15)},
      {"ctrl-a", SDLK_a, KMOD_LCTRL, Kind::kCodes, "\x01"},
      {"ctrl-c is a key", SDLK_c, KMOD_RCTRL, Kind::kCodes, "\x03"},
      {"ctrl-shift-z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Kind::kCodes, "\x1a"},
      {"ctrl-[ is esc", SDLK_LEFTBRACKET, KMOD_LCTRL, Kind::kCodes, "\x1b"},
      {"ctrl-2 is 0 then 3", SDLK_2, KMOD_LCTRL, Kind::kCodes, Ext(3)},
      {"ctrl-break", SDLK_PAUSE, KMOD_LCTRL, Kind::kBreak, ""},
      {"ctrl-scroll lock is break too", SDLK_SCROLLLOCK, KMOD_RCTRL, Kind::kBreak, ""},
      {"pause alone is nothing", SDLK_PAUSE, KMOD_NONE, Kind::kNone, ""},
      {"alt-enter is the window's", SDLK_RETURN, KMOD_LALT, Kind::kFullScreen, ""},
      {"right alt-enter too", SDLK_RETURN, KMOD_RALT, Kind::kFullScreen, ""},
      {"alt-keypad enter too", SDLK_KP_ENTER, KMOD_LALT, Kind::kFullScreen, ""},
      // Letters and digits arrive as typed text, in the layout's and Shift's form.
      {"a letter types text instead", SDLK_a, KMOD_NONE, Kind::kNone, ""},
      {"shift-a types text instead", SDLK_a, KMOD_LSHIFT, Kind::kNone, ""},
      {"space types text instead", SDLK_SPACE, KMOD_NONE, Kind::kNone, ""},
      {"alt-a is no control code", SDLK_a, KMOD_LCTRL | KMOD_LALT, Kind::kNone, ""},
      {"a lone shift", SDLK_LSHIFT, KMOD_LSHIFT, Kind::kNone, ""},
  };
  for (const PressCase& c : cases) {
    const KeyAction action = KeyDownAction(c.key, c.modifiers);
    EXPECT_EQ(action.kind, c.kind) << c.name;
    // Compared for each kind, so an action that is not kCodes but still carries codes fails too.
    EXPECT_EQ(action.codes, c.codes) << c.name;
  }
}

// Each character that has a code becomes one byte, as the two bytes C3 A9 become 82. What has none
// is dropped without a substitute, and broken UTF-8 costs only the broken part: after a stray 80
// the x still comes through. The music note is code 13 in code page 437, so letting it through
// would act as Enter.
TEST(KeyMapTest, TypedTextGivesCodePage437Codes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string codes;
  };
  // Where a "b" follows an escape the literal is split, because b is a hex digit and would be read
  // as part of the escape.
  const std::vector<Case> cases = {
      {"letters and digits", "aZ7", "aZ7"},
      {"space and punctuation", " ~!", " ~!"},
      {"e acute", "\xc3\xa9", "\x82"},
      {"sharp s", "\xc3\x9f", "\xe1"},
      {"pound sign", "\xc2\xa3", "\x9c"},
      {"several characters at once",
       "\xc3\xbc"
       "b",
       "\x81"
       "b"},
      {"euro has no code", "\xe2\x82\xac", ""},
      {"a control code's glyph is not typed", "\xe2\x99\xaa", ""},
      {"delete is not typed", "\x7f", ""},
      {"a cut character", "\xc3", ""},
      {"a stray continuation byte", "\x80x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextKeys(c.utf8), c.codes) << c.name;
}

// The lock keys count as modifiers here, while Space, Enter and Esc must not. The window test
// leans on the same distinction: Shift alone leaves the last screen up, and Space ends it.
TEST(KeyMapTest, ModifierKeysAreToldFromKeys) {
  for (const SDL_Keycode key :
       {SDLK_LSHIFT, SDLK_RCTRL, SDLK_LALT, SDLK_RGUI, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR}) {
    EXPECT_TRUE(IsModifierKey(key)) << SDL_GetKeyName(key);
  }
  for (const SDL_Keycode key : {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_F1, SDLK_UP}) {
    EXPECT_FALSE(IsModifierKey(key)) << SDL_GetKeyName(key);
  }
}

}  // namespace
}  // namespace rivex

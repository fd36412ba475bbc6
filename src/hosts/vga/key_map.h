// The window's keyboard as the PC's: SDL's key presses and typed text become the codes the
// keyboard buffer holds (an ASCII code, or 0 then a scan code), and Alt+Enter is the
// window's own key for full screen.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rivex {

struct KeyAction {
  enum class Kind {
    kNone,        // nothing for the PC: typed text brings printable keys, or no such key
    kCodes,       // `codes` go into the keyboard buffer
    kBreak,       // Ctrl-Break
    kFullScreen,  // the window's own key; the program never sees it
  };
  Kind kind = Kind::kNone;
  std::string codes;  // one code, or 0 and a scan code
};

// What a key press gives. Printable characters come from typed text instead (TextKeys), so
// that the keyboard layout and Shift decide them; this gives the keys that type no text.
KeyAction KeyDownAction(SDL_Keycode key, std::uint16_t modifiers);

// The codes of typed text (UTF-8): each character that code page 437 has, as its code;
// control codes and characters it lacks give nothing.
std::string TextKeys(std::string_view utf8);

// Whether a key only changes what other keys mean (Shift, Ctrl, Alt, the locks).
bool IsModifierKey(SDL_Keycode key);

}  // namespace rivex

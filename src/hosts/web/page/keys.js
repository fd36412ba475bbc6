// The page's keyboard as the PC's: a KeyboardEvent becomes the codes the keyboard buffer
// holds (an ASCII code, or 0 then a scan code), 'break' for Ctrl-Break, or null for a key
// the PC has no use for (which the page then leaves to the browser).
'use strict';

const RivexKeys = (() => {
  // Code page 437 from 80h to FFh.
  const HIGH_HALF =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

  // Scan codes of the extended keys, by KeyboardEvent.key: the keypad's keys arrive here as
  // the navigation keys while Num Lock is off, and as digits while it is on.
  const EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, PageUp: 73, PageDown: 81,
    Home: 71, End: 79, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  };
  // What Ctrl gives with the keys that are no letter, by KeyboardEvent.code.
  const CONTROL_SYMBOLS = { BracketLeft: 27, Backslash: 28, BracketRight: 29, Digit6: 30, Minus: 31 };

  // The code page 437 code of one typed character, or -1 when it has none or is a control.
  function cp437Of(text) {
    if ([...text].length !== 1) return -1;
    const point = text.codePointAt(0);
    if (point >= 32 && point < 127) return point;
    const high = HIGH_HALF.indexOf(text);
    return high < 0 ? -1 : 0x80 + high;
  }

  function codesOfKey(event) {
    const { key, code, ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta } = event;
    if (ctrl && (key === 'Pause' || key === 'Cancel' || key === 'ScrollLock')) return 'break';
    if (key === 'Enter') return alt || meta ? null : [ctrl ? 10 : 13];
    if (meta) return null;  // the desktop's own shortcuts
    if (key in EXTENDED) return [0, EXTENDED[key]];
    if (key === 'Escape') return [27];
    if (key === 'Backspace') return [ctrl ? 127 : 8];
    if (key === 'Tab') return shift ? [0, 15] : [9];
    if (ctrl && !alt) {
      if (/^Key[A-Z]$/.test(code)) return [code.charCodeAt(3) - 64];
      if (code === 'Digit2') return [0, 3];
      if (code in CONTROL_SYMBOLS) return [CONTROL_SYMBOLS[code]];
      return null;
    }
    const typed = cp437Of(key);
    return typed < 0 ? null : [typed];
  }

  return { codesOfKey, cp437Of };
})();

if (typeof module !== 'undefined') module.exports = RivexKeys;

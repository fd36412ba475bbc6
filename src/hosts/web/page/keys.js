// The page's keyboard as the PC's, for the keys the reader reads: a KeyboardEvent becomes
// the codes the keyboard buffer holds (an ASCII code, or 0 then a scan code), or null for
// every other key, which the page leaves to the browser (Tab, its shortcuts, the screen
// reader's keys).
'use strict';

const RivexKeys = (() => {
  // The menus take Up, Down, Enter and Esc; the pager Up, Down, Page Up, Page Down and Esc.
  const READER_KEYS = {
    ArrowUp: [0, 72], ArrowDown: [0, 80], PageUp: [0, 73], PageDown: [0, 81], Enter: [13], Escape: [27],
  };

  function codesOfKey(event) {
    const { key, ctrlKey, altKey, metaKey, shiftKey } = event;
    if (ctrlKey || altKey || metaKey || shiftKey) return null;
    return Object.hasOwn(READER_KEYS, key) ? READER_KEYS[key] : null;
  }

  return { codesOfKey };
})();

if (typeof module !== 'undefined') module.exports = RivexKeys;

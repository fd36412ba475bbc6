// The page's keys as the PC's keyboard buffer holds them.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const { codesOfKey } = require('../../src/hosts/web/page/keys.js');

const key = (key, code = '', modifiers = {}) => ({ key, code, ...modifiers });

test('keys give the codes of the PC keyboard', () => {
  const cases = [
    [key('ArrowUp', 'ArrowUp'), [0, 72]],
    [key('ArrowDown', 'ArrowDown'), [0, 80]],
    [key('PageUp', 'PageUp'), [0, 73]],
    [key('PageDown', 'PageDown'), [0, 81]],
    [key('Home', 'Home'), [0, 71]],
    [key('End', 'End'), [0, 79]],
    [key('F10', 'F10'), [0, 68]],
    [key('Enter', 'Enter'), [13]],
    [key('Enter', 'NumpadEnter'), [13]],
    [key('Enter', 'Enter', { ctrlKey: true }), [10]],
    [key('Escape', 'Escape'), [27]],
    [key('Backspace', 'Backspace'), [8]],
    [key('Tab', 'Tab', { shiftKey: true }), [0, 15]],
    // The keypad without Num Lock arrives as the navigation keys, with it as digits.
    [key('ArrowUp', 'Numpad8'), [0, 72]],
    [key('8', 'Numpad8'), [56]],
    [key('a', 'KeyA'), [97]],
    [key('Q', 'KeyQ', { shiftKey: true }), [81]],
    [key('c', 'KeyC', { ctrlKey: true }), [3]],
    [key('[', 'BracketLeft', { ctrlKey: true }), [27]],
    [key('@', 'Digit2', { ctrlKey: true, shiftKey: true }), [0, 3]],
    // What the layout types, in code page 437; AltGr comes as Ctrl with Alt.
    [key('é', 'Digit2'), [0x82]],
    [key('£', 'Digit3', { shiftKey: true }), [0x9c]],
    [key('€', 'KeyE', { ctrlKey: true, altKey: true }), null],
    [key('@', 'KeyQ', { ctrlKey: true, altKey: true }), [64]],
    [key('Pause', 'Pause', { ctrlKey: true }), 'break'],
    // Nothing for the PC: the page leaves these to the browser.
    [key('Shift', 'ShiftLeft', { shiftKey: true }), null],
    [key('F11', 'F11'), null],
    [key('Enter', 'Enter', { altKey: true }), null],
    [key('r', 'KeyR', { metaKey: true }), null],
    [key('Dead', 'BracketLeft'), null],
    [key('😀', ''), null],
  ];
  for (const [event, expected] of cases) {
    assert.deepEqual(codesOfKey(event), expected, JSON.stringify(event));
  }
});

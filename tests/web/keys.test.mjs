// The page's keys as the PC's keyboard buffer holds them: the reader's own, and nothing else.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const { codesOfKey } = require('../../src/hosts/web/page/keys.js');

const key = (key, code = key, modifiers = {}) => ({ key, code, ...modifiers });

test('the reader takes its six keys, and leaves every other key to the browser', () => {
  const cases = [
    [key('ArrowUp'), [0, 72]],
    [key('ArrowDown'), [0, 80]],
    [key('PageUp'), [0, 73]],
    [key('PageDown'), [0, 81]],
    [key('Enter'), [13]],
    [key('Enter', 'NumpadEnter'), [13]],
    [key('Escape'), [27]],
    // The keypad without Num Lock arrives as the navigation keys, with it as digits.
    [key('ArrowUp', 'Numpad8'), [0, 72]],
    [key('8', 'Numpad8'), null],
    // Focus, reloading, finding, the address bar, printing, zooming, copying, history.
    [key('Tab'), null],
    [key('Tab', 'Tab', { shiftKey: true }), null],
    [key('F5'), null],
    [key('r', 'KeyR', { ctrlKey: true }), null],
    [key('f', 'KeyF', { ctrlKey: true }), null],
    [key('l', 'KeyL', { ctrlKey: true }), null],
    [key('p', 'KeyP', { ctrlKey: true }), null],
    [key('-', 'Minus', { ctrlKey: true }), null],
    [key('c', 'KeyC', { ctrlKey: true }), null],
    [key('ArrowLeft', 'ArrowLeft', { altKey: true }), null],
    [key('Backspace'), null],
    // A reader key with a modifier is the browser's or the desktop's (selecting, zooming).
    [key('ArrowDown', 'ArrowDown', { shiftKey: true }), null],
    [key('PageDown', 'PageDown', { ctrlKey: true }), null],
    [key('Enter', 'Enter', { altKey: true }), null],
    [key('ArrowUp', 'ArrowUp', { metaKey: true }), null],
    [key('a', 'KeyA'), null],
    [key('Home'), null],
    [key('constructor'), null],
  ];
  for (const [event, expected] of cases) {
    assert.deepEqual(codesOfKey(event), expected, JSON.stringify(event));
  }
});

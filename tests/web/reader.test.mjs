// The reader element in headless Chromium on every screen: its fit at any size and pixel
// ratio, the keyboard alone, the text layer as assistive technology sees it, an idle page,
// links to where the reader is, magazines named by the address, loading and its failure,
// full screen, and two readers on one page.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, difference, ended, keyWaits, launch, openPage, press, serve, settled, shotPixels, shotRows,
  sourceDir,
} from './support.mjs';
import { zipOf } from './zip_writer.mjs';

const examples = join(sourceDir, 'examples');
let server, browser;

before(async () => {
  server = await serve();
  browser = (await launch()).browser;
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A picture `factor` times as large, each of its dots a square of dots.
function scaled({ width, height, rgba }, factor) {
  const out = Buffer.alloc(rgba.length * factor * factor);
  for (let y = 0; y < height * factor; ++y) {
    for (let x = 0; x < width * factor; ++x) {
      rgba.copy(out, 4 * (y * width * factor + x), 4 * (Math.floor(y / factor) * width + Math.floor(x / factor)),
                4 * (Math.floor(y / factor) * width + Math.floor(x / factor)) + 4);
    }
  }
  return { width: width * factor, height: height * factor, rgba: out };
}

const textRows = (page, reader = '#reader') => page.evaluate(
  reader => [...document.querySelectorAll(`${reader} .rivex-text div`)].map(r => r.textContent.trimEnd()), reader);
const trimmed = rows => rows.map(r => r.trimEnd());
const frameBox = page => page.evaluate(() => {
  const box = document.querySelector('#reader .rivex-frame').getBoundingClientRect();
  const canvas = document.querySelector('#reader .rivex-canvas');
  return { x: box.x, y: box.y, width: box.width, height: box.height, canvas: [canvas.width, canvas.height] };
});

describe('fit', () => {
  test('at every size and pixel ratio the whole screen is in the window, at a whole factor of CSS pixels where one fits', async () => {
    // Window, pixel ratio, the CSS width expected (null: as wide as fits, below 720).
    const cases = [
      [1280, 900, 1, 720], [1280, 900, 1.25, 720], [1280, 900, 1.5, 720], [1280, 900, 2, 720], [1280, 900, 3, 720],
      [1600, 1250, 1, 1440], [1600, 1250, 1.5, 1440],
      [390, 844, 3, null], [390, 844, 2, null], [360, 640, 1.5, null], [600, 800, 1, null], [844, 390, 3, null],
    ];
    for (const [width, height, ratio, cssWidth] of cases) {
      const what = `${width}x${height} at ${ratio}`;
      const { page, complaints } = await openPage(browser, server.address, { width, height, ratio, touch: width < 900 });
      await settled(page, 1);
      const box = await frameBox(page);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
                `${what}: the screen at ${JSON.stringify(box)} is not all in the window`);
      if (cssWidth) {
        assert.equal(box.width, cssWidth, what);
      } else {
        // As large as fits: the width of the page's column, or the height of the window.
        assert.ok(box.width >= width - 16 - 1 || box.height >= height - 120, `${what}: ${box.width}x${box.height} CSS px`);
      }
      assert.ok(Math.abs(box.canvas[0] - box.width * ratio) <= 1, `${what}: the canvas has ${box.canvas} device pixels`);
      assert.deepEqual(complaints, [], what);
      await page.close();
    }
  });

  test('the screen is refitted when the pixel ratio changes, a whole factor drawn dot for dot', async () => {
    const { page, complaints, context } = await openPage(browser, server.address);
    await settled(page, 1);
    const cdp = await context.newCDPSession(page);
    // As a move of the window to a screen of twice the pixel ratio (headless Chromium tells
    // the page of a new ratio alone through no event: the window's width changes with it).
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1270, height: 900, deviceScaleFactor: 2, mobile: false });
    await page.waitForFunction(() => document.querySelector('#reader .rivex-canvas').width === 1440);
    await settled(page, 1);
    assert.equal((await frameBox(page)).width, 720);
    assert.equal(difference(await canvasPixels(page), scaled(shotPixels(examples), 2)), null);
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('the full screen button fits the screen to the whole window', async () => {
    // Below the bar, factor 1 fits; in full screen, factor 2.
    const { page, complaints } = await openPage(browser, server.address, { width: 1500, height: 1100 });
    await settled(page, 1);
    assert.equal((await frameBox(page)).width, 720);
    await page.click('#reader .rivex-full');
    await page.waitForFunction(() => document.fullscreenElement?.classList.contains('rivex-monitor'));
    await page.waitForFunction(() => document.querySelector('#reader .rivex-frame').getBoundingClientRect().width === 1440);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'rivex-canvas');
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('the keyboard alone', () => {
  test('the screen takes its six keys only, and leaves the browser its own', async () => {
    const { page, complaints } = await openPage(browser, server.address);
    await settled(page, 1);
    const taken = await page.evaluate(() => {
      const canvas = document.querySelector('#reader .rivex-canvas');
      const keys = [['F5'], ['r', { ctrlKey: true }], ['f', { ctrlKey: true }], ['l', { ctrlKey: true }],
                    ['p', { ctrlKey: true }], ['-', { ctrlKey: true }], ['c', { ctrlKey: true }],
                    ['ArrowLeft', { altKey: true }], ['Backspace'], ['Tab'], ['Tab', { shiftKey: true }], ['ArrowDown']];
      return keys.map(([key, modifiers]) => {
        const event = new KeyboardEvent('keydown', { key, ...modifiers, bubbles: true, cancelable: true });
        canvas.dispatchEvent(event);
        return [key, modifiers ?? {}, event.defaultPrevented];
      }).filter(([, , prevented]) => prevented).map(([key]) => key);
    });
    assert.deepEqual(taken, ['ArrowDown']);
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('Tab leads from the screen to every control and back; keys reach the reader only from its screen', async () => {
    const { page, complaints } = await openPage(browser, server.address);
    await settled(page, 1);
    const focused = () => page.evaluate(() => document.activeElement.className || document.activeElement.tagName);
    assert.equal(await focused(), 'rivex-canvas');
    const order = [];
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, ['rivex-escape', 'rivex-files', 'rivex-full', 'rivex-copy']);
    const waits = await keyWaits(page);
    await page.keyboard.press('ArrowDown');  // on a button: the page's, not the reader's
    for (let i = 0; i < 4; ++i) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'rivex-canvas');
    assert.equal(await keyWaits(page), waits, 'no key reached the reader');
    await press(page, 'ArrowDown');
    assert.deepEqual(await textRows(page), trimmed(shotRows(examples, '--keys', 'Down')));

    // The Esc button by keyboard ends the reader from the issue menu; then Enter on the
    // screen reads again, and so does the button that appears.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await ended(page);
    assert.equal(await focused(), 'rivex-canvas');
    const waitsBefore = await keyWaits(page);
    await page.keyboard.press('Enter');
    await settled(page, waitsBefore + 1);
    assert.equal(await page.evaluate(() => rivexPage.runs), 2);
    await page.keyboard.press('Escape');
    await ended(page);
    for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab');
    assert.equal(await focused(), 'rivex-again');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => rivexPage.runs === 3 && !rivexPage.ended);
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('the text layer', () => {
  test('holds the screen\'s rows for selection and the accessibility tree, and says what changed once it settles', async () => {
    const { page, complaints } = await openPage(browser, server.address);
    await settled(page, 1);
    assert.deepEqual(await textRows(page), trimmed(shotRows(examples)));
    const tree = await page.locator('#reader').ariaSnapshot();
    assert.match(tree, /application "Magazine screen"/);
    assert.match(tree, /document "Text of the screen"/);
    assert.match(tree, /ZYRAN\.002 +Issue 2: a long tale/);

    const selected = await page.evaluate(() => {
      const rows = document.querySelectorAll('#reader .rivex-text div');
      const range = document.createRange();
      range.setStart(rows[7].firstChild, 0);
      range.setEnd(rows[8].firstChild, 9);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return getSelection().toString();
    });
    assert.match(selected, /^ZYRAN\.001 +Issue 1, the Reader's Guide[^\n]*\nZYRAN\.002$/);

    // What the live region says: the row newly highlighted; a new screen's words, once for
    // the whole of its fades.
    const live = () => page.evaluate(() => document.querySelector('#reader [aria-live]').textContent);
    await page.evaluate(() => {
      window.liveChanges = 0;
      new MutationObserver(() => ++window.liveChanges).observe(document.querySelector('#reader [aria-live]'),
                                                                { childList: true, characterData: true, subtree: true });
    });
    await page.locator('#reader .rivex-canvas').focus();
    await press(page, 'ArrowDown');
    assert.equal(await live(), "ZYRAN.002 Issue 2: a long tale, three reviews and an ANSI gallery");
    await press(page, 'ArrowUp');
    await press(page, 'Enter');
    const said = await live();
    assert.match(said, /^Rivex 1\.O1\nSection\.\.\. Description\.\.\. Author\.\.\.\nEditorial Welcome aboard Ferrite\n/);
    assert.equal(await page.evaluate(() => window.liveChanges), 3);
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('idle', () => {
  test('a settled screen asks for no animation frame', async () => {
    const { page, complaints } = await openPage(browser, server.address, {
      before: page => page.addInitScript(() => {
        window.framesAsked = 0;
        const ask = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = callback => { ++window.framesAsked; return ask(callback); };
      }),
    });
    await settled(page, 1);
    await page.waitForTimeout(200);
    const asked = await page.evaluate(() => window.framesAsked);
    assert.ok(asked > 0, 'the page paints through animation frames');
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.framesAsked), asked, 'frames asked at an idle menu');
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('links', () => {
  const keys = 'Enter,Down,Down,Enter,PgDn,PgDn,Down';
  test('the address names the issue, article and top line, and opening it shows that page', async () => {
    const { page, complaints } = await openPage(browser, server.address);
    await settled(page, 1);
    for (const key of ['Enter', 'ArrowDown', 'ArrowDown']) await press(page, key);
    assert.equal(new URL(page.url()).hash, '#issue=1&article=3');
    for (const key of ['Enter', 'PageDown', 'PageDown', 'ArrowDown']) await press(page, key);
    const link = page.url();
    assert.equal(new URL(link).hash, '#issue=1&article=3&line=50');
    const expected = shotPixels(examples, '--keys', keys);
    await page.close();

    const opened = await openPage(browser, link);
    await settled(opened.page, 1);
    await opened.page.waitForFunction(() => rivexPage.place.kind === 'pager' && rivexPage.painted === rivexPage.shown);
    assert.equal(difference(await canvasPixels(opened.page), expected), null);
    // The way there was walked on the virtual clock: none of its fades was shown.
    assert.ok(await opened.page.evaluate(() => rivexPage.shown) <= 2);
    assert.deepEqual([...complaints, ...opened.complaints], []);
    await opened.page.close();
  });

  test('back and forward take the reader to the screens before and after', async () => {
    const { page, complaints } = await openPage(browser, server.address);
    await settled(page, 1);
    for (const key of ['Enter', 'ArrowDown', 'ArrowDown', 'Enter', 'PageDown']) await press(page, key);
    // Each step back or forth starts the reader again and walks it there.
    const atPage = async (go, hash, keys) => {
      const runs = await page.evaluate(() => rivexPage.runs);
      await go();
      await page.waitForFunction(hash => location.hash === hash, hash);
      await page.waitForFunction(runs => {
        const { run } = document.querySelector('#reader');
        return rivexPage.runs === runs + 1 && run.place.kind !== 'start' && !run.walk && rivexPage.painted === rivexPage.shown;
      }, runs);
      assert.deepEqual(await textRows(page), trimmed(shotRows(examples, '--keys', keys)), hash);
    };
    await atPage(() => page.goBack(), '#issue=1&article=3', 'Enter,Down,Down');
    await atPage(() => page.goBack(), '', '');
    await atPage(() => page.goForward(), '#issue=1&article=3', 'Enter,Down,Down');
    await atPage(() => page.goForward(), '#issue=1&article=3&line=25', 'Enter,Down,Down,Enter,PgDn');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('a link to a page the magazine does not have stops at the nearest, and says so', async () => {
    const cases = [['#issue=42', 'issues', 'Down,Down'], ['#issue=1&article=77', 'articles', 'Enter,Down,Down,Down,Down,Down,Down'],
                   ['#issue=1&article=3&line=9999', 'pager', 'Enter,Down,Down,Enter,PgDn,PgDn,PgDn,PgDn,PgDn']];
    for (const [hash, kind, keys] of cases) {
      const { page, complaints } = await openPage(browser, `${server.address}${hash}`);
      await page.waitForFunction(kind => rivexPage.place.kind === kind && !document.querySelector('#reader').run.walk &&
                                         rivexPage.painted === rivexPage.shown, kind);
      assert.equal(await page.evaluate(() => document.querySelector('#reader .rivex-message').textContent),
                   'This magazine has no such page as the link names: here is the nearest.', hash);
      assert.deepEqual(await textRows(page), trimmed(shotRows(examples, '--keys', keys)), hash);
      assert.deepEqual(complaints, [], hash);
      await page.close();
    }
  });

  test('the copy-link button puts the address on the clipboard', async () => {
    const { page, complaints, context } = await openPage(browser, server.address);
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.address });
    await settled(page, 1);
    await press(page, 'Enter');
    await page.click('#reader .rivex-copy');
    await page.waitForFunction(() => /copied/.test(document.querySelector('#reader .rivex-message').textContent));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${server.address}#issue=1&article=1`);
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('a magazine named by the address, and readers of a page of ones own', () => {
  let dir, zip;
  before(() => {
    dir = mkdtempSync(join(tmpdir(), 'rivex-src-'));
    const issue = readFileSync(join(examples, 'ZYRAN.002'), 'latin1')
      .replace(/%ISSUE_ID [^%]*%/, '%ISSUE_ID Issue 7, named by the address%');
    writeFileSync(join(dir, 'ZYRAN.007'), issue, 'latin1');
    writeFileSync(join(dir, 'ZYRAN_C.007'), readFileSync(join(examples, 'ZYRAN_C.002')));
    zip = zipOf([['zyran/ZYRAN.007', Buffer.from(issue, 'latin1'), 8],
                 ['zyran/ZYRAN_C.007', readFileSync(join(examples, 'ZYRAN_C.002')), 0]]);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));
  // The site's own magazines, and the page of two readers.
  const site = html => async page => {
    await page.route('**/mags/zyran-1995.zip', route => route.fulfill({ body: zip, contentType: 'application/zip' }));
    if (html) await page.route('**/two.html', route => route.fulfill({ body: html, contentType: 'text/html' }));
  };

  test('?src= opens a magazine of the site, at the place its link names', async () => {
    const { page, complaints } = await openPage(browser, `${server.address}?src=mags/zyran-1995.zip#issue=7&article=2`,
                                                { before: site() });
    await page.waitForFunction(() => rivexPage.place.kind === 'articles' && rivexPage.painted === rivexPage.shown);
    assert.equal(difference(await canvasPixels(page), shotPixels(dir, '--keys', 'Enter,Down')), null);
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('?src= of another site is refused in words, and the sample magazine shows', async () => {
    const { page, complaints } = await openPage(browser, `${server.address}?src=http://elsewhere.invalid/m.zip`);
    await settled(page, 1);
    assert.equal(await page.evaluate(() => document.querySelector('#reader .rivex-message').textContent),
                 'That magazine cannot be read: http://elsewhere.invalid/m.zip is not on this site, and only ' +
                 'magazines of this site are opened. The sample magazine is shown instead.');
    assert.deepEqual(await textRows(page), trimmed(shotRows(examples)));
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('two readers on one page read side by side, each its own magazine and keys', async () => {
    const html = '<!DOCTYPE html><meta charset="utf-8"><script src="keys.js"></script><script src="zip.js"></script>' +
                 '<script src="reader.js"></script><div style="display: flex; gap: 16px">' +
                 '<rivex-reader id="one" style="flex: 1"></rivex-reader>' +
                 '<rivex-reader id="two" src="mags/zyran-1995.zip" style="flex: 1"></rivex-reader></div>';
    const { page, complaints } = await openPage(browser, `${server.address}two.html`, { height: 700, before: site(html) });
    const waitsOf = id => page.evaluate(id => document.getElementById(id).notes.keyWaits, id);
    await page.waitForFunction(() => ['one', 'two'].every(id => document.getElementById(id).notes?.keyWaits >= 1));
    await page.locator('#two .rivex-canvas').focus();
    const before = await waitsOf('one');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('two').notes.place.kind === 'articles');
    await page.locator('#one .rivex-canvas').focus();
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(b => document.getElementById('one').notes.keyWaits > b, before);
    assert.deepEqual(await textRows(page, '#one'), trimmed(shotRows(examples, '--keys', 'Down')));
    assert.deepEqual(await textRows(page, '#two'), trimmed(shotRows(dir, '--keys', 'Enter')));
    assert.equal(new URL(page.url()).hash, '', 'readers without links leave the address alone');
    const [one, two] = await page.evaluate(() => ['one', 'two'].map(id => {
      const box = document.querySelector(`#${id} .rivex-frame`).getBoundingClientRect();
      return [box.left, box.right];
    }));
    // Two halves of the page: screens of one size, side by side.
    assert.ok(one[0] >= 0 && one[1] <= two[0] && two[1] <= 1280 && Math.abs((one[1] - one[0]) - (two[1] - two[0])) < 1,
              `the screens stand at ${one} and ${two}`);
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('loading', () => {
  test('a program that cannot be loaded is said so in words', async () => {
    const { page } = await openPage(browser, server.address, {
      before: page => page.route('**/rivex.wasm', route => route.fulfill({ status: 404, body: 'gone' })),
    });
    const status = page.locator('#reader .rivex-status');
    await page.waitForFunction(() => document.querySelector('#reader .rivex-status').classList.contains('failed'));
    assert.equal(await status.getAttribute('role'), 'alert');
    assert.equal(await status.innerText(), 'The reader could not be loaded: rivex.wasm was not found (HTTP 404). ' +
                                           'Check the connection and reload the page.');
    assert.doesNotMatch(await page.locator('body').innerText(), /Aborted|RuntimeError|wasm streaming/);
    await page.close();
  });

  test('on a slow connection the screen shows how much of the program has come', async () => {
    const { page, context } = await openPage(browser, 'about:blank');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 100 * 1024,
                                                         uploadThroughput: 100 * 1024 });
    // Sent plain, the program's size is known ahead; sent compressed, its bytes are counted.
    for (const [encoding, shown] of [['identity', /^Loading the reader… [1-9][\d,]* of [\d,]+ KB$/],
                                     ['gzip', /^Loading the reader… [1-9][\d,]* KB$/]]) {
      await cdp.send('Network.setExtraHTTPHeaders', { headers: { 'Accept-Encoding': encoding } });
      await page.goto(server.address);
      await page.waitForFunction(shown => new RegExp(shown).test(document.querySelector('#reader .rivex-status').innerText.trim()),
                                 shown.source);
      const progress = await page.evaluate(() => document.querySelector('#reader .rivex-status progress').position);
      if (encoding === 'identity') assert.ok(progress > 0 && progress < 1, `progress ${progress}`);
      else assert.equal(progress, -1, 'a bar that runs without an end');
      await settled(page, 1, 30000);
      assert.equal(await page.locator('#reader .rivex-status').isVisible(), false);
    }
    await page.close();
  });
});

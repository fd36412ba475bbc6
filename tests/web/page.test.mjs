// The page in headless Chromium: what the canvas shows is the raster of the same screen as
// build/rivex-shot draws it, byte for byte, through the keys, the fades, the end and a new
// magazine dropped or chosen; and the page complains of nothing in its console.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, difference, ended, keyWaits, launch, openPage, press, serve, settled,
  shotPixels, shotRows, sourceDir, webDir,
} from './support.mjs';
import { kernelOf, overlappingZip, zeroKernel, zipOf } from './zip_writer.mjs';

const examples = join(sourceDir, 'examples');
let server, browser;

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Waits until the reader's text layer holds `rows` (each without its trailing blanks).
async function showsRows(page, rows, what, reader = '#reader') {
  const wanted = rows.map(r => r.trimEnd()).join('\n');
  try {
    await page.waitForFunction(([reader, wanted]) => {
      const shown = [...document.querySelectorAll(`${reader} .rivex-text div`)].map(r => r.textContent.trimEnd());
      return shown.join('\n') === wanted;
    }, [reader, wanted], { timeout: 10000 });
  } catch (error) {
    const shown = await page.evaluate(reader => [...document.querySelectorAll(`${reader} .rivex-text div`)]
      .map(r => r.textContent.trimEnd()).join('\n'), reader);
    assert.equal(shown, wanted, `${what}: the text layer`);
  }
}

async function assertShows(page, expected, what) {
  assert.equal(difference(await canvasPixels(page), expected), null, what);
}

// For a screen with a blinking cursor: the canvas shows the picture in one phase of the
// blink, and the other one in turn.
async function assertBlinksInto(page, expected, what) {
  let matched = false, other = false;
  for (let tries = 0; tries < 100 && !(matched && other); ++tries) {
    if (difference(await canvasPixels(page), expected) === null) matched = true; else other = true;
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  assert.ok(matched, `${what}: never the picture of the shot`);
  assert.ok(other, `${what}: the cursor does not blink`);
}

describe('the sample magazine', () => {
  test('the issue menu appears and is the raster of the same screen', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    const [first, menu] = await page.evaluate(() => [rivexPage.firstShownMs, rivexPage.firstKeyWaitMs]);
    console.log(`from page load: the first picture at ${Math.round(first)} ms, ` +
                `the issue menu waiting for a key at ${Math.round(menu)} ms`);
    await assertShows(page, shotPixels(examples), 'the issue menu');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('the page opened from a file:// shows the same menu', async () => {
    const { page, complaints } = await openPage(browser.browser,
                                                pathToFileURL(join(webDir, 'index.html')).href);
    await settled(page, 1);
    await assertShows(page, shotPixels(examples), 'the issue menu');
    await press(page, 'Enter');
    await assertShows(page, shotPixels(examples, '--keys', 'Enter'), 'the article menu');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('keys reach the pager, page it, and Esc ends with the farewell screen; Read again starts over', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    await press(page, 'Enter');
    await press(page, 'ArrowDown');
    await press(page, 'Enter');
    await assertShows(page, shotPixels(examples, '--keys', 'Enter,Down,Enter'), 'the pager');
    await press(page, 'PageDown');
    const paged = shotPixels(examples, '--keys', 'Enter,Down,Enter,PgDn');
    assert.notEqual(difference(paged, shotPixels(examples, '--keys', 'Enter,Down,Enter')), null,
                    'Page Down moves the page on');
    await assertShows(page, paged, 'the next page');
    // The pager, the article menu, the issue menu: the farewell show follows.
    await press(page, 'Escape');
    await press(page, 'Escape');
    await page.keyboard.press('Escape');
    await ended(page);
    await assertBlinksInto(page, shotPixels(examples, '--keys', 'Enter,Down,Enter,PgDn', '--at-end'),
                           'the final screen');
    assert.equal(await page.evaluate(() => rivexPage.status), 0);
    assert.equal(await page.isVisible('#reader .rivex-again'), true);
    const waits = await keyWaits(page);
    await page.click('#reader .rivex-again');
    await settled(page, waits + 1);
    assert.equal(await page.isVisible('#reader .rivex-again'), false);
    await assertShows(page, shotPixels(examples), 'the issue menu again');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('on a touch screen a tap on a menu row opens it, a swipe up turns the page on, down back', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address, { width: 390, height: 844, ratio: 3, touch: true });
    await settled(page, 1);
    // A touch on the screen's text at row `row` (1 to 25) that ends `dy` CSS pixels below.
    const touch = (row, dy = 0) => page.evaluate(([row, delta]) => {
      const text = document.querySelector('#reader .rivex-text');
      const box = text.getBoundingClientRect();
      const y = box.top + (row - 0.5) * box.height / 25;
      const at = y => [new Touch({ identifier: 1, target: text, clientX: box.left + 100, clientY: y })];
      text.dispatchEvent(new TouchEvent('touchstart', { touches: at(y), changedTouches: at(y), bubbles: true, cancelable: true }));
      text.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: at(y + delta), bubbles: true, cancelable: true }));
    }, [row, dy]);
    const step = async (action, keys) => {
      await action();
      await showsRows(page, shotRows(examples, '--keys', keys), keys);
    };
    // The issue menu's rows are 8 to 14, the article menu's 3 to 12 (here 3 to 9).
    await step(() => touch(8), 'Enter');
    const waits = await keyWaits(page);
    await touch(11);
    await page.waitForTimeout(300);
    assert.equal(await keyWaits(page), waits, 'a tap below the list presses nothing');
    await step(() => touch(5), 'Enter,Down,Down,Enter');
    await step(() => touch(12, -80), 'Enter,Down,Down,Enter,PgDn');
    await step(() => touch(20, -80), 'Enter,Down,Down,Enter,PgDn,PgDn');
    await step(() => touch(5, 80), 'Enter,Down,Down,Enter,PgDn,PgDn,PgUp');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('a fade out and in shows a picture in each of its display frames', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    const from = await page.evaluate(() => rivexPage.shownTimes.length);
    await press(page, 'Enter');
    const times = (await page.evaluate(() => rivexPage.shownTimes)).slice(from);
    const frames = times.map(t => Math.floor(t * 70 / 1e6));
    // 64 steps down to black and 64 back up to the article menu's colours.
    assert.ok(frames.length >= 128, `${frames.length} pictures`);
    for (let i = 1; i < frames.length; ++i) {
      assert.ok(frames[i] > frames[i - 1], `pictures ${i - 1} and ${i} in one display frame`);
    }
    assert.ok(frames.at(-1) - frames[0] >= 127, `the fades took ${frames.at(-1) - frames[0] + 1} frames`);
    assert.deepEqual(complaints, []);
    await page.close();
  });
});

describe('a magazine of ones own', () => {
  let dir, expected;
  // Issue 7, made from issue 2 of the sample with a description of its own.
  const issue = readFileSync(join(examples, 'ZYRAN.002'), 'latin1')
    .replace(/%ISSUE_ID [^%]*%/, '%ISSUE_ID Issue 7, dropped on the page%');
  const catalogue = readFileSync(join(examples, 'ZYRAN_C.002'));
  before(() => {
    dir = mkdtempSync(join(tmpdir(), 'rivex-dropped-'));
    writeFileSync(join(dir, 'ZYRAN.007'), issue, 'latin1');
    writeFileSync(join(dir, 'ZYRAN_C.007'), catalogue);
    expected = shotPixels(dir);
    assert.notEqual(difference(expected, shotPixels(examples)), null);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  test('a dropped pair of issue files is the new magazine', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    const waits = await keyWaits(page);
    await page.evaluate(files => {
      const transfer = new DataTransfer();
      for (const [name, latin1] of files) {
        transfer.items.add(new File([Uint8Array.from(latin1, c => c.charCodeAt(0))], name));
      }
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [['zyran.007', issue], ['zyran_c.007', catalogue.toString('latin1')]]);
    await settled(page, waits + 1);
    assert.equal(await page.evaluate(() => rivexPage.runs), 2);
    await assertShows(page, expected, 'the menu of the dropped issue');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('a ZIP archive chosen with the file button opens at the folder that holds the issues, whatever its name', async () => {
    const cases = [
      // A member stored and one deflated, in a folder, beside a file at the top.
      ['issues.zip', zipOf([['read me.txt', Buffer.from('not an issue'), 0], ['mag/ZYRAN.007', Buffer.from(issue, 'latin1'), 8],
                            ['mag/ZYRAN_C.007', catalogue, 0]])],
      // Known by what it holds.
      ['magazine.download', zipOf([['ZYRAN.007', Buffer.from(issue, 'latin1'), 8], ['ZYRAN_C.007', catalogue, 0]])],
    ];
    for (const [name, zip] of cases) {
      const file = join(dir, name);
      writeFileSync(file, zip);
      const { page, complaints } = await openPage(browser.browser, server.address);
      await settled(page, 1);
      const waits = await keyWaits(page);
      await page.setInputFiles('#reader .rivex-files', file);
      await settled(page, waits + 1);
      await assertShows(page, expected, `the menu of the issue in ${name}`);
      assert.deepEqual(complaints, [], name);
      await page.close();
    }
  });

  // Chooses `zip` with the file button and waits for the page's message, which the caller
  // expects to say that the archive is refused; the magazine that was showing stays.
  async function refusal(zip, dropped = null) {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    if (dropped) {
      await page.evaluate(([name, size]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(size)], name));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, dropped);
    } else {
      const file = join(dir, 'refused.zip');
      writeFileSync(file, zip);
      await page.setInputFiles('#reader .rivex-files', file);
    }
    await page.waitForFunction(() => /cannot be read/.test(document.querySelector('#reader .rivex-message').textContent));
    const [text, elements, runs] = await page.evaluate(() => {
      const message = document.querySelector('#reader .rivex-message');
      return [message.textContent, message.childElementCount, rivexPage.runs];
    });
    assert.equal(runs, 1, 'no new run');
    await assertShows(page, shotPixels(examples), 'the sample magazine, still');
    assert.deepEqual(complaints, []);
    await page.close();
    return { text, elements };
  }

  test('what the page cannot read is said in words, and the magazine that was showing stays', async () => {
    const cases = [
      ['an issue packed with bzip2', zipOf([{ path: 'mag/ZYRAN.007', method: 12, data: Buffer.from('BZh9'), size: 9 },
                                            ['mag/ZYRAN_C.007', catalogue, 0]]),
       'That archive cannot be read: ZYRAN.007 is packed with bzip2, which the page cannot unpack.'],
      ['members sharing one stream', overlappingZip(['ZYRAN.007', 'ZYRAN_C.007'], kernelOf(Buffer.alloc(1 << 20))),
       'That archive cannot be read: its members overlap one another ' +
       '(a possible zip bomb, built to unpack to far more than it holds).'],
      ['an issue that inflates past its size', zipOf([{ path: 'ZYRAN.007', method: 8, size: 100,
                                                       data: zeroKernel(64 << 20).packed }]),
       'That archive cannot be read: ZYRAN.007 is damaged: it inflates to more than the 100 bytes it declares.'],
      ['a dropped file over the cap', null, 'Those files cannot be read: ZYRAN.009 is larger than 64 MiB.',
       ['ZYRAN.009', 64 * 1024 * 1024 + 1]],
      ['a contents file alone', null, 'Those files cannot be read: ZYRAN_C.003 is a contents file, ' +
       'with no issue file (ZYRAN.0nn) beside it.', ['ZYRAN_C.003', 40]],
      ['a file of no magazine', null, 'Those files cannot be read: none of them is an issue file (ZYRAN.0nn) ' +
       'or a contents file (ZYRAN_C.0nn).', ['notes.txt', 40]],
    ];
    for (const [what, zip, expected, dropped] of cases) {
      assert.equal((await refusal(zip, dropped)).text, expected, what);
    }
  });

  test('names in the page\'s messages are text, never markup', async () => {
    const folder = '<img src=x onerror="window.markup=1">';
    const { text, elements } = await refusal(zipOf([[`${folder}/ZYRAN.007`, Buffer.from('1'), 0],
                                                    ['b/ZYRAN.007', Buffer.from('2'), 0]]));
    assert.equal(text, `That archive cannot be read: the archive holds issues in more than one folder (${folder} ` +
                       'and b): put the one to read in an archive of its own.');
    assert.equal(elements, 0);
  });
});

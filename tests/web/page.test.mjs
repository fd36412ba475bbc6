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
  shotPixels, sourceDir, webDir,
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
    assert.equal(await page.isVisible('#again'), true);
    const waits = await keyWaits(page);
    await page.click('#again');
    await settled(page, waits + 1);
    assert.equal(await page.isVisible('#again'), false);
    await assertShows(page, shotPixels(examples), 'the issue menu again');
    assert.deepEqual(complaints, []);
    await page.close();
  });

  test('on a touch screen a tap is Enter, a swipe Up or Down, and the Esc button is Esc', async () => {
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    // A touch on the canvas that ends `dy` pixels below where it began.
    const swipe = dy => page.evaluate(delta => {
      const canvas = document.getElementById('screen');
      const at = y => [new Touch({ identifier: 1, target: canvas, clientX: 300, clientY: y })];
      canvas.dispatchEvent(new TouchEvent('touchstart', { touches: at(200), changedTouches: at(200), bubbles: true, cancelable: true }));
      canvas.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: at(200 + delta), bubbles: true, cancelable: true }));
    }, dy);
    const step = async action => {
      const waits = await keyWaits(page);
      await action();
      await settled(page, waits + 1);
    };
    await step(() => swipe(0));
    await step(() => swipe(60));
    await step(() => swipe(60));
    await assertShows(page, shotPixels(examples, '--keys', 'Enter,Down,Down'), 'two swipes down');
    await step(() => swipe(-60));
    await assertShows(page, shotPixels(examples, '--keys', 'Enter,Down,Down,Up'), 'a swipe up');
    await step(() => page.click('#escape'));
    await assertShows(page, shotPixels(examples, '--keys', 'Enter,Down,Down,Up,Esc'), 'Esc');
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

  test('a ZIP archive chosen with the file button opens at the folder that holds the issues', async () => {
    // A member stored and one deflated, in a folder, beside a file at the top.
    const zip = zipOf([['read me.txt', Buffer.from('not an issue'), 0],
                       ['mag/ZYRAN.007', Buffer.from(issue, 'latin1'), 8],
                       ['mag/ZYRAN_C.007', catalogue, 0]]);
    const file = join(dir, 'issues.zip');
    writeFileSync(file, zip);
    const { page, complaints } = await openPage(browser.browser, server.address);
    await settled(page, 1);
    const waits = await keyWaits(page);
    await page.setInputFiles('#files', file);
    await settled(page, waits + 1);
    await assertShows(page, expected, 'the menu of the archive\'s issue');
    assert.deepEqual(complaints, []);
    await page.close();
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
      await page.setInputFiles('#files', file);
    }
    await page.waitForFunction(() => /cannot be read/.test(document.getElementById('message').textContent));
    const [text, elements, runs] = await page.evaluate(() => {
      const message = document.getElementById('message');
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

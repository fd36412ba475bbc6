// What the page's tests share: the page served from build/web/, headless Chromium driven
// through playwright-core, the PNG pictures and text of build/rivex-shot, and the canvas's pixels.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';

const require = createRequire(resolve(process.env.RIVEX_TEST_MODULES ?? '.', 'node_modules', 'x'));
const { chromium } = require('playwright-core');

export const sourceDir = process.env.RIVEX_SOURCE_DIR;
export const webDir = process.env.RIVEX_WEB_DIR;
const shot = process.env.RIVEX_SHOT;

// The page's own server, on a port the system picks; it prints its address first.
export async function serve() {
  const server = spawn('python3', [join(sourceDir, 'src/hosts/web/serve.py'), webDir],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', chunk => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0].trim());
    });
    server.on('exit', code => reject(new Error(`the server ended with ${code}`)));
  });
  return { address, close: () => server.kill() };
}

export async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.RIVEX_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  return { browser, close: () => browser.close() };
}

// A page of its own browser context (a window of `width` x `height` CSS pixels at pixel
// ratio `ratio`, with touch where asked), with every console message and uncaught error it
// gives noted down. Closing the page closes its context.
export async function openPage(browser, address, { width = 1280, height = 900, ratio = 1, touch = false,
                                                    before = null } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio,
                                             hasTouch: touch, isMobile: touch });
  const page = await context.newPage();
  page.on('close', () => context.close());
  const complaints = [];
  page.on('console', m => { if (m.type() === 'error' || m.type() === 'warning') complaints.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', e => complaints.push(`uncaught: ${e.message}`));
  page.on('requestfailed', r => complaints.push(`request failed: ${r.url()}`));
  if (before) await before(page, context);
  await page.goto(address);
  return { page, complaints, context };
}

// Waits until the program has begun blocking key read number `n` and the canvas shows the
// picture it showed last.
export async function settled(page, n, timeout = 10000) {
  await page.waitForFunction(k => window.rivexPage && rivexPage.keyWaits >= k &&
                             rivexPage.painted === rivexPage.shown, n, { timeout });
}

export async function ended(page, timeout = 15000) {
  await page.waitForFunction(() => rivexPage.ended && rivexPage.painted === rivexPage.shown,
                             null, { timeout });
}

export async function keyWaits(page) {
  return page.evaluate(() => rivexPage.keyWaits);
}

// Presses a key on the canvas and waits for the next blocking read.
export async function press(page, key) {
  const before = await keyWaits(page);
  await page.keyboard.press(key);
  await settled(page, before + 1);
}

// The pixels of a reader's canvas (the page's own, or the one `selector` names), RGBA.
export async function canvasPixels(page, selector = '#reader .rivex-canvas') {
  const { width, height, base64 } = await page.evaluate(selector => {
    // Read through a copy of its own, so that reading often warns of nothing on the page.
    const canvas = document.querySelector(selector);
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  }, selector);
  return { width, height, rgba: Buffer.from(base64, 'base64') };
}

// Decodes an 8-bit RGB or RGBA PNG, not interlaced, into RGBA.
export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) {
        throw new Error('only 8-bit RGB or RGBA PNG files without interlacing are decoded here');
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const channels = colourType === 6 ? 4 : 3, stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) rows.copy(rgba, i * 4, i * channels, i * channels + 3);
  return { width, height, rgba };
}

// What build/rivex-shot shows for the same run, on the 4:3 screen as the page shows it.
export function shotPixels(dir, ...options) {
  return decodePng(shotOf(dir, options, '--aspect', '--png'));
}

// The same screen's 25 rows of text.
export function shotRows(dir, ...options) {
  return shotOf(dir, options, '--text').toString('utf8').split('\n').slice(0, 25);
}

function shotOf(dir, options, ...form) {
  const out = mkdtempSync(join(tmpdir(), 'rivex-shot-'));
  try {
    execFileSync(shot, ['--dir', dir, ...options, ...form, join(out, 'shot')]);
    return readFileSync(join(out, 'shot'));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Where two pictures differ, in words; null when they are the same byte for byte.
export function difference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `the canvas is ${actual.width}x${actual.height}, the shot ${expected.width}x${expected.height}`;
  }
  if (actual.rgba.equals(expected.rgba)) return null;
  let count = 0, first = -1;
  for (let i = 0; i < actual.rgba.length; i += 4) {
    if (actual.rgba.compare(expected.rgba, i, i + 4, i, i + 4) !== 0) {
      if (first < 0) first = i / 4;
      ++count;
    }
  }
  return `${count} pixels differ, the first at (${first % actual.width}, ${Math.floor(first / actual.width)})`;
}

// What the page costs, measured in headless Chromium: its bytes over the wire, the time
// from the start of loading to the first picture on the screen, unthrottled and at 50 KB/s
// (Chromium's network throttling), and the main thread's work a second at an idle menu.
// Fails where the page is larger than 1.5 MB or an idle menu costs the main thread work.
//   tests/web/run.sh SOURCE_DIR BINARY_DIR tests/web/page_bench.mjs
// (run.sh gives it the built page and the browser, as to the page's tests)
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, openPage, serve, settled, webDir } from './support.mjs';

const PAGE = ['index.html', 'reader.js', 'keys.js', 'zip.js', 'rivex.js', 'rivex.wasm'];
const PAGE_CAP = 1.5 * 1024 * 1024;
const IDLE_SECONDS = 5;

const bytes = PAGE.reduce((sum, name) => sum + statSync(join(webDir, name)).size, 0);
const packed = PAGE.reduce((sum, name) => sum + gzipSync(readFileSync(join(webDir, name)), { level: 9 }).length, 0);
console.log(`the page: ${bytes.toLocaleString('en-US')} bytes (${PAGE.join(', ')}), ` +
            `${packed.toLocaleString('en-US')} as gzip sends them`);

// The main thread's work a second over IDLE_SECONDS, from Chromium's own counters.
async function idleWork(cdp) {
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  const start = await metric();
  await new Promise(resolve => setTimeout(resolve, IDLE_SECONDS * 1000));
  const end = await metric();
  const perSecond = name => (end[name] - start[name]) * 1000 / IDLE_SECONDS;
  return { task: perSecond('TaskDuration'), script: perSecond('ScriptDuration'), layout: perSecond('LayoutDuration') };
}

const server = await serve();
const { browser, close } = await launch();
let failed = bytes > PAGE_CAP;
try {
  for (const [what, throughput] of [['unthrottled', null], ['at 50 KB/s', 50 * 1024]]) {
    const { page, context } = await openPage(browser, 'about:blank');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (throughput) {
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: throughput,
                                                           uploadThroughput: throughput });
    }
    await page.goto(server.address);
    await settled(page, 1, 60000);
    const [first, menu] = await page.evaluate(() => [rivexPage.firstShownMs, rivexPage.firstKeyWaitMs]);
    console.log(`${what}: the first picture ${Math.round(first)} ms after loading began, ` +
                `the issue menu waiting for a key at ${Math.round(menu)} ms`);
    if (!throughput) {
      await page.waitForTimeout(1000);  // the fade in is over, and its last paint
      const idle = await idleWork(cdp);
      console.log(`idle at the issue menu: ${idle.task.toFixed(2)} ms of main-thread tasks a second ` +
                  `(${idle.script.toFixed(2)} ms of script, ${idle.layout.toFixed(2)} ms of layout)`);
      await page.goto('about:blank');
      const blank = await idleWork(cdp);
      console.log(`an empty page beside it: ${blank.task.toFixed(2)} ms of main-thread tasks a second`);
      // Chromium's own housekeeping is all that an idle menu may cost.
      if (idle.script > 0.1) failed = true;
    }
    await page.close();
  }
} finally {
  await close();
  server.close();
}
if (bytes > PAGE_CAP) console.log(`the page is over ${PAGE_CAP.toLocaleString('en-US')} bytes`);
process.exit(failed ? 1 : 0);

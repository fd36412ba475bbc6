// How long the page's ZIP reader takes over hostile archives, and the most memory it holds:
// each archive read in a node process of its own, so that its peak is its own.
//   node tests/web/zip_bench.mjs [READER.js]   (the page's zip.js unless another is named)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { overlappingZip, zeroKernel, zipOf } from './zip_writer.mjs';

const here = fileURLToPath(import.meta.url);
const issues = n => Array.from({ length: n }, (_, i) => `ZYRAN.${String(i + 1).padStart(3, '0')}`);

if (process.argv[2] === '--one') {
  const { folderFiles } = createRequire(here)(resolve(process.argv[3]));
  const bytes = new Uint8Array(readFileSync(process.argv[4]));
  const started = performance.now();
  let outcome;
  try {
    const files = await folderFiles(bytes);
    outcome = `read ${files.length} files`;
  } catch (error) {
    outcome = `refused: ${error.message}`;
  }
  const ms = performance.now() - started;
  console.log(JSON.stringify({ ms, peakMiB: process.resourceUsage().maxRSS / 1024, outcome }));
} else {
  const reader = resolve(process.argv[2] ?? join(here, '../../../src/hosts/web/page/zip.js'));
  const probes = [
    ['20 members of 100 MB sharing one deflated stream', () => overlappingZip(issues(20), zeroKernel(100e6))],
    ['6 members of 1 GB sharing one deflated stream', () => overlappingZip(issues(6), zeroKernel(1e9))],
    ['20 members of 100 MB, each its own stream', () => {
      const kernel = zeroKernel(100e6);
      return zipOf(issues(20).map(path => ({ path, method: 8, data: kernel.packed, size: kernel.size,
                                              crc: kernel.crcFrom(0) })));
    }],
    ['a member declaring 1 MB that inflates to 1 GB', () => {
      const kernel = zeroKernel(1e9);
      return zipOf([{ path: 'ZYRAN.001', method: 8, data: kernel.packed, size: 1e6, crc: kernel.crcFrom(0) }]);
    }],
    ['4 members of 64 MiB, the most the page reads', () => {
      const kernel = zeroKernel(64 << 20);
      return zipOf(issues(4).map(path => ({ path, method: 8, data: kernel.packed, size: kernel.size,
                                              crc: kernel.crcFrom(0) })));
    }],
    ['65,535 members, two of them the magazine', () => zipOf([
      ...Array.from({ length: 65533 }, (_, i) => [`photos/${i}/picture-${i}.jpg`, Buffer.alloc(0), 0]),
      ['ZYRAN.001', Buffer.from('issue one'), 8], ['ZYRAN_C.001', Buffer.from('contents'), 8]])],
  ];
  const dir = mkdtempSync(join(tmpdir(), 'rivex-zip-bench-'));
  try {
    for (const [what, build] of probes) {
      const file = join(dir, 'probe.zip');
      const archive = build();
      writeFileSync(file, archive);
      let result;
      try {
        result = JSON.parse(execFileSync(process.execPath, [here, '--one', reader, file],
                                         { encoding: 'utf8', timeout: 280e3 }));
      } catch (error) {
        result = { ms: NaN, peakMiB: NaN, outcome: `did not finish: ${error.signal ?? error.status}` };
      }
      console.log(`${what} (${Math.round(archive.length / 1024)} KB): ${Math.round(result.ms)} ms, ` +
                  `peak ${Math.round(result.peakMiB)} MiB; ${result.outcome.slice(0, 160)}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

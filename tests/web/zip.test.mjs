// The page's ZIP reader: which folder of an archive becomes the magazine, the members stored
// and deflated, and the archives it refuses.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { zipOf } from './zip_writer.mjs';

const require = createRequire(import.meta.url);
const { folderFiles, ZipError } = require('../../src/hosts/web/page/zip.js');

const text = s => Buffer.from(s);
const named = files => Object.fromEntries(files.map(f => [f.name, Buffer.from(f.bytes).toString()]));

test('the folder of the issues is the magazine, its members stored or deflated', async () => {
  const cases = [
    ['at the top level', [['ZYRAN.001', text('one'), 8], ['zyran_c.001', text('c'), 0],
                          ['extra/ZYRAN.002', text('two'), 0]],
     { 'ZYRAN.001': 'one', 'zyran_c.001': 'c' }],
    ['in the one folder that holds issues', [['notes.txt', text('n'), 0],
                                             ['a/b/ZYRAN.004', text('four '.repeat(50)), 8],
                                             ['a/b/ZYRAN_C.004', text('c4'), 8],
                                             ['a/b/deeper/notes.txt', text('five'), 0]],
     { 'ZYRAN.004': 'four '.repeat(50), 'ZYRAN_C.004': 'c4' }],
    ['an empty member', [['ZYRAN.001', text(''), 0]], { 'ZYRAN.001': '' }],
  ];
  for (const [what, members, expected] of cases) {
    assert.deepEqual(named(await folderFiles(new Uint8Array(zipOf(members)))), expected, what);
  }
});

test('archives that hold no magazine, or cannot be read, are refused with the reason', async () => {
  const damaged = zipOf([['ZYRAN.001', text('one one one one'), 0]]);
  damaged[40] ^= 0x01;  // a bit of the stored data: only its check tells
  const undeflatable = zipOf([['ZYRAN.001', text('one one one one'), 8]]);
  undeflatable[39] = 0xff;  // no block of deflated data starts so
  const truncated = zipOf([['ZYRAN.001', text('one'), 0]]).subarray(0, 20);
  const cases = [
    ['no issue', zipOf([['readme.txt', text('r'), 0]]), /no issue file/],
    ['two folders', zipOf([['a/ZYRAN.001', text('1'), 0], ['b/ZYRAN.002', text('2'), 0]]), /more than one folder/],
    ['not a ZIP', truncated, /not a ZIP archive/],
    ['a damaged member', damaged, /ZYRAN.001 is damaged/],
    ['a member that does not inflate', undeflatable, /ZYRAN.001 is damaged/],
  ];
  for (const [what, bytes, reason] of cases) {
    await assert.rejects(folderFiles(new Uint8Array(bytes)), error => {
      assert.match(String(error.message), reason, what);
      return true;
    }, what);
  }
  const stored = zipOf([['ZYRAN.001', text('one'), 0]]);
  stored.writeUInt16LE(12, 8);  // bzip2 in the local header is no matter: the directory says
  stored.writeUInt16LE(12, 30 + 9 + 3 + 10);
  await assert.rejects(folderFiles(new Uint8Array(stored)), ZipError, 'an unknown method');
});

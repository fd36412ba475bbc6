// The page's ZIP reader: which folder of an archive becomes the magazine, the members stored
// and deflated, and the archives it refuses.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib, { deflateRawSync, inflateRawSync } from 'node:zlib';

import { kernelOf, overlappingZip, zeroKernel, zipOf } from './zip_writer.mjs';

const require = createRequire(import.meta.url);
const RivexZip = require('../../src/hosts/web/page/zip.js');
const { folderFiles, ZipError } = RivexZip;
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '../..');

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

// Every inflater the reader makes, counted, with the bytes the reader handed it and took
// from it, and whether the reader stopped it.
const RealInflater = globalThis.DecompressionStream;
const inflaters = { made: 0, bytesIn: 0, bytesOut: 0, cancelled: 0 };
globalThis.DecompressionStream = class {
  constructor(format) {
    const real = new RealInflater(format);
    ++inflaters.made;
    const into = real.writable.getWriter();
    this.writable = new WritableStream({
      async write(chunk) { inflaters.bytesIn += chunk.length; await into.write(chunk); },
      close: () => into.close(),
      abort: reason => into.abort(reason),
    });
    const out = real.readable.getReader();
    this.readable = new ReadableStream({
      async pull(to) {
        const { done, value } = await out.read();
        if (done) to.close(); else { inflaters.bytesOut += value.length; to.enqueue(value); }
      },
      cancel(reason) { ++inflaters.cancelled; return out.cancel(reason); },
    }, { highWaterMark: 0 });
  }
};
function counting() {
  Object.assign(inflaters, { made: 0, bytesIn: 0, bytesOut: 0, cancelled: 0 });
  return inflaters;
}
const idle = () => new Promise(resolve => setTimeout(resolve, 50));

const issue = n => `ZYRAN.${String(n).padStart(3, '0')}`;
const contents = n => `ZYRAN_C.${String(n).padStart(3, '0')}`;
async function refusal(bytes) {
  try {
    await folderFiles(new Uint8Array(bytes));
  } catch (error) {
    assert.ok(error instanceof ZipError, `not a ZipError: ${error}`);
    return error.message;
  }
  assert.fail('the archive was read');
}

test('the names the program reads are those of issue and contents files, as DOS matches them', () => {
  const cases = [
    ['ZYRAN.001', 'issue'], ['zyran.042', 'issue'], ['Zyran_C.007', 'contents'], ['ZYRAN_C.099', 'contents'],
    ['ZYRAN.0', 'issue'], ['ZYRAN.0AB', 'issue'], ['ZYRAN.0ü', 'issue'],
    ['ZYRAN.123', null], ['ZYRAN.0001', null], ['ZYRAN.01 ', null], ['ZYRAN.0?1', null], ['ZYRAN.0€', null],
    ['ZYRAN', null], ['ZYRAN.', null], ['XZYRAN.001', null], ['ZYRAN.001.txt', null], ['ZYRAN_CC.001', null],
    ['ZYRAN-C.001', null], ['readme.txt', null],
  ];
  for (const [name, kind] of cases) {
    const found = RivexZip.magazineFile(name);
    assert.equal(found && (found.contents ? 'contents' : 'issue'), kind, name);
  }
});

test('only the issue and contents files of the folder are inflated, beside members the page cannot read', async () => {
  const count = counting();
  const bytes = zipOf([
    ['mag/ZYRAN.001', text('one '.repeat(40)), 8],
    ['mag/zyran_c.001', text('contents of one'), 8],
    ['mag/ZYRAN.002', text('two'), 0],
    ['mag/notes.txt', text('notes '.repeat(1000)), 8],
    { path: 'mag/photo.bmp', method: 12, data: text('BZh91AY&SY not really'), size: 5000 },
    { path: 'mag/secret.txt', method: 8, flags: 1, data: text('ciphered bytes, nobody knows'), size: 99 },
    { path: 'mag/later.dat', method: 93, data: text('zstd data'), size: 1 << 30, zip64: true },
    ['readme.txt', text('see mag/'), 8],
  ]);
  assert.deepEqual(named(await folderFiles(new Uint8Array(bytes))),
                   { 'ZYRAN.001': 'one '.repeat(40), 'zyran_c.001': 'contents of one', 'ZYRAN.002': 'two' });
  assert.equal(count.made, 2, 'the two deflated magazine files, and nothing else');
});

test('an issue or contents file the page cannot read is named, whatever else the archive holds', async () => {
  const good = ['ZYRAN.001', text('one'), 8];
  const cases = [
    ['bzip2', { path: 'ZYRAN_C.001', method: 12, data: text('BZh9 whatever'), size: 10 },
     /^ZYRAN_C.001 is packed with bzip2, which the page cannot unpack$/],
    ['encrypted', { path: 'ZYRAN.002', method: 8, flags: 1, data: text('secret'), size: 10 }, /^ZYRAN.002 is encrypted$/],
    ['AES', { path: 'ZYRAN.002', method: 99, data: text('secret'), size: 10 }, /^ZYRAN.002 is encrypted$/],
    ['an unknown method', { path: 'zyran.003', method: 77, data: text('?'), size: 1 },
     /^zyran.003 is packed with method 77, which the page cannot unpack$/],
  ];
  for (const [what, member, reason] of cases) {
    const count = counting();
    assert.match(await refusal(zipOf([good, member])), reason, what);
    assert.equal(count.made, 0, `${what}: nothing is inflated once the archive is refused`);
  }
  const several = zipOf([good, ...cases.slice(0, 2).map(c => c[1])]);
  assert.equal(await refusal(several), 'ZYRAN_C.001 is packed with bzip2, which the page cannot unpack; ZYRAN.002 is encrypted');
});

test('members that overlap one another or the directory are refused as a zip bomb before anything is inflated', async () => {
  const kernel = kernelOf(Buffer.alloc(1 << 20, 'x'));
  const bomb = overlappingZip([issue(1), issue(2), issue(3), contents(1)], kernel);
  // Each member of the bomb is valid on its own: only the overlap can refuse it.
  const first = inflateRawSync(bomb.subarray(30 + 9, 30 + 9 + bomb.readUInt32LE(18)));
  assert.equal(first.length, bomb.readUInt32LE(22));
  assert.equal(zlib.crc32(first), bomb.readUInt32LE(14));

  const shared = zipOf([['ZYRAN.001', text('one one one'), 8], { path: 'ZYRAN.002', offset: 0, method: 8,
                                                                 data: deflateRawSync(text('one one one')) }]);
  const intoDirectory = zipOf([['ZYRAN.001', text('one'), 0], ['notes.txt', text('n'), 0]]);
  intoDirectory.writeUInt32LE(200, intoDirectory.lastIndexOf('PK\x01\x02', undefined, 'latin1') + 20);
  // Only its local header says that the issue's data starts over the next member.
  const shifted = zipOf([['ZYRAN.001', text('one'), 0], ['ZYRAN.002', text('two'), 0]]);
  shifted.writeUInt16LE(20, 28);
  // Two entries of one note, after the issue's 42 bytes.
  const notNeeded = zipOf([['ZYRAN.001', text('one'), 0], ['a.txt', text('aaaa'), 0],
                           { path: 'b.txt', offset: 42, bytes: text('aaaa') }]);
  const cases = [
    ['members quoting the headers after them', bomb, /members overlap one another/],
    ['two entries of one member', shared, /members overlap one another/],
    ['members the reader does not need', notNeeded, /members overlap one another/],
    ['a member running into the directory', intoDirectory, /a member overlaps its directory/],
    ['an issue whose local header moves its data', shifted, /members overlap one another/],
  ];
  for (const [what, bytes, reason] of cases) {
    const count = counting();
    const message = await refusal(bytes);
    assert.match(message, /possible zip bomb/, what);
    assert.match(message, reason, what);
    assert.equal(count.made, 0, what);
  }
});

test('a member that inflates past the size it declares is stopped there', async () => {
  const flood = zeroKernel(256 << 20).packed;
  for (const declared of [1000, 1 << 20]) {
    const count = counting();
    const message = await refusal(zipOf([{ path: 'ZYRAN.001', method: 8, data: flood, size: declared }]));
    await idle();  // an inflater not stopped would go on meanwhile
    assert.match(message, /^ZYRAN.001 is damaged: it inflates to more than/, `declared ${declared}`);
    assert.equal(count.cancelled, 1, 'the reader stops its inflater');
    // A piece of 4 KiB inflates to 4 MiB at most: one piece beyond what the reader saw,
    // and the one it saw.
    assert.ok(count.bytesOut <= declared + (8 << 20), `${count.bytesOut} bytes inflated for ${declared} declared`);
    // Deflate makes at most 1032 bytes of one: what was fed bounds what was inflated.
    assert.ok(count.bytesIn <= 64 << 10, `${count.bytesIn} of ${flood.length} packed bytes fed`);
  }
});

test('sizes are judged by what members declare, ZIP64 sizes among them, before anything is inflated', async () => {
  const tiny = deflateRawSync(text('small'));
  const cap = RivexZip.MEMBER_CAP;
  const cases = [
    ['4 GiB in ZIP64', [{ path: 'ZYRAN.001', method: 8, data: tiny, size: 2 ** 32 }], /^ZYRAN.001 is larger than 64 MiB$/],
    ['one byte over the cap', [['ZYRAN.001', text('1'), 0], { path: 'ZYRAN_C.001', method: 8, data: tiny, size: cap + 1 }],
     /^ZYRAN_C.001 is larger than 64 MiB$/],
    ['stored, larger than its data', [{ path: 'ZYRAN.001', bytes: text('abc'), size: 4 }], /^ZYRAN.001 is damaged$/],
    ['17 members at the cap', Array.from({ length: 17 }, (_, i) => ({ path: issue(i), method: 8, data: tiny, size: cap })),
     /come to more than 256 MiB/],
  ];
  for (const [what, members, reason] of cases) {
    const count = counting();
    assert.match(await refusal(zipOf(members)), reason, what);
    assert.equal(count.made, 0, what);
  }
  // Members at the cap are read, ZIP64 fields or not.
  const full = Buffer.alloc(cap, 'z');
  const files = await folderFiles(new Uint8Array(zipOf([{ path: 'ZYRAN.001', bytes: full, method: 8, zip64: true },
                                                        ['ZYRAN_C.001', text('c'), 0]], { zip64: true })));
  assert.deepEqual(files.map(f => [f.name, f.bytes.length]), [['ZYRAN.001', cap], ['ZYRAN_C.001', 1]]);
  assert.ok(Buffer.from(files[0].bytes).equals(full));
});

test('names are UTF-8 when their flag or a Unicode path field says so, else code page 437', async () => {
  // The names show in the message about two folders of issues.
  // The field for the member's whole path; `raw` is the start of the name it belongs to.
  const unicodePath = (raw, folder) => {
    const path = Buffer.from(`${folder}/ZYRAN.001`);
    const field = Buffer.alloc(9);
    field.writeUInt16LE(0x7075, 0);
    field.writeUInt16LE(5 + path.length, 2);
    field[4] = 1;
    field.writeUInt32LE(zlib.crc32(Buffer.concat([raw, Buffer.from('/ZYRAN.001')])), 5);
    return Buffer.concat([field, path]);
  };
  const cases = [
    ['code page 437', Buffer.from('h\x94rt \xc9\xcd\xbb', 'latin1'), 0, null, 'hört ╔═╗'],
    ['UTF-8 by its flag', Buffer.from('hört ╔═╗'), 0x800, null, 'hört ╔═╗'],
    ['UTF-8 bytes without the flag', Buffer.from('hört'), 0, null, 'h├╢rt'],
    ['a Unicode path field', Buffer.from('h_rt'), 0, unicodePath(Buffer.from('h_rt'), 'hört'), 'hört'],
    ['a Unicode path field of another name', Buffer.from('h_rt'), 0, unicodePath(Buffer.from('hart'), 'hört'), 'h_rt'],
  ];
  for (const [what, folder, flags, extra, expected] of cases) {
    const bytes = zipOf([{ name: Buffer.concat([folder, Buffer.from('/ZYRAN.001')]), flags, extra: extra ?? undefined,
                           bytes: text('1') },
                         ['other/ZYRAN.002', text('2'), 0]]);
    assert.equal(await refusal(bytes), `the archive holds issues in more than one folder (${expected} and other): ` +
                                       'put the one to read in an archive of its own', what);
  }
  // An issue file's own name, as the program is given it.
  const files = await folderFiles(new Uint8Array(zipOf([{ name: Buffer.from('ZYRAN.0\x81', 'latin1'), bytes: text('u') }])));
  assert.deepEqual(files.map(f => f.name), ['ZYRAN.0ü']);
});

test('code page 437 is the same table as the hosts\' own', () => {
  const source = readFileSync(join(sourceDir, 'src/hosts/look/cp437.cpp'), 'latin1');
  const glyphs = [...source.slice(source.indexOf('kGlyphs')).matchAll(/^\s*"((?:[^"\\]|\\.)*)",?$/gm)]
    .slice(0, 256)
    .map(([, literal]) => Buffer.from(literal.replace(/\\x([0-9a-f]{2})|\\(.)/gi, (_, hex, c) =>
      hex ? String.fromCharCode(parseInt(hex, 16)) : c), 'latin1').toString('utf8'));
  assert.equal(glyphs.length, 256);
  const high = Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i);
  assert.equal(RivexZip.cp437(high), glyphs.slice(128).join(''));
});

test('paths are taken apart as a folder is, and a path too deep or too long is no folder of the magazine', async () => {
  const deep = n => `${Array.from({ length: n }, (_, i) => `d${i}`).join('/')}/`;
  const cases = [
    ['dots and doubled slashes', [['./a//b/./ZYRAN.001', text('1'), 0], ['a/b/ZYRAN_C.001', text('c'), 0]],
     { 'ZYRAN.001': '1', 'ZYRAN_C.001': 'c' }],
    ['a path that climbs out', [['../ZYRAN.001', text('out'), 0], ['in/ZYRAN.001', text('in'), 0]], { 'ZYRAN.001': 'in' }],
    ['as deep as may be', [[`${deep(RivexZip.DEPTH_CAP)}ZYRAN.001`, text('deep'), 0]], { 'ZYRAN.001': 'deep' }],
    ['deeper than that, beside issues', [[`${deep(RivexZip.DEPTH_CAP + 1)}ZYRAN.001`, text('deeper'), 0],
                                         [`${'x/'.repeat(30000)}notes.txt`, text('n'), 0],
                                         ['mag/ZYRAN.002', text('2'), 0]], { 'ZYRAN.002': '2' }],
    ['a path as long as may be', [[`${'p'.repeat(RivexZip.PATH_BYTES_CAP - 10)}/ZYRAN.001`, text('1'), 0]],
     { 'ZYRAN.001': '1' }],
    // 1,400 bytes of code page 437 that are three bytes each in UTF-8.
    ['a path longer than that, beside issues',
     [{ name: Buffer.concat([Buffer.alloc(1400, 0xb0), Buffer.from('/ZYRAN.001')]), bytes: text('x') },
      [`${'q'.repeat(RivexZip.PATH_BYTES_CAP)}/ZYRAN.001`, text('y'), 0], ['mag/ZYRAN.002', text('2'), 0]],
     { 'ZYRAN.002': '2' }],
  ];
  for (const [what, members, expected] of cases) {
    assert.deepEqual(named(await folderFiles(new Uint8Array(zipOf(members)))), expected, what);
  }
  assert.match(await refusal(zipOf([[`${deep(RivexZip.DEPTH_CAP + 1)}ZYRAN.001`, text('x'), 0]])), /no issue file/);
});

test('archives of many members: read as few, and named in messages with a count of the rest', async () => {
  const others = Array.from({ length: 60000 }, (_, i) => [`files/f${i}.txt`, text(''), 0]);
  const count = counting();
  const files = await folderFiles(new Uint8Array(zipOf([...others, ['ZYRAN.001', text('one'), 8],
                                                        ['ZYRAN_C.001', text('c'), 8]])));
  assert.deepEqual(files.map(f => f.name), ['ZYRAN.001', 'ZYRAN_C.001']);
  assert.equal(count.made, 2);

  const folders = Array.from({ length: 10000 }, (_, i) => [`f${String(i).padStart(5, '0')}/ZYRAN.001`, text(''), 0]);
  folders[3][0] = 'f00003\x1b[2J/ZYRAN.001';
  const message = await refusal(zipOf(folders));
  assert.equal(message, 'the archive holds issues in more than one folder (f00000, f00001, f00002, f00003?[2J, ' +
                        'f00004, f00005, f00006, f00007, f00008, f00009 and 9,990 more): ' +
                        'put the one to read in an archive of its own');
  // What the ZIP64 end record claims is refused before the directory is read.
  const claiming = (field, value) => {
    const bytes = zipOf([['ZYRAN.001', text('1'), 0]], { zip64: true });
    bytes.writeBigUInt64LE(BigInt(value), bytes.lastIndexOf('PK\x06\x06', undefined, 'latin1') + field);
    return bytes;
  };
  assert.match(await refusal(claiming(32, 500001)), /^it lists 500,001 members, more than the page takes \(500,000\)$/);
  assert.match(await refusal(claiming(40, (64 << 20) + 1)), /^its directory is larger than 64 MiB$/);
});

test('dropped files: only issue and contents files are read, each looked at for its size first', async () => {
  const { droppedFiles, FilesError } = RivexZip;
  let reads = 0;
  // A file that counts the reads of its bytes.
  const file = (name, size, content = '') => ({
    name, size, arrayBuffer: async () => { ++reads; return new TextEncoder().encode(content).buffer; },
  });
  const good = [file('zyran.007', 3, 'issue'), file('ZYRAN_C.007', 1, 'c')];
  const got = await droppedFiles([...good, file('holiday.jpg', 5e9), file('ZYRAN.007.bak', 10)]);
  assert.deepEqual(named(got), { 'zyran.007': 'issue', 'ZYRAN_C.007': 'c' });
  assert.equal(reads, 2);

  const cap = RivexZip.MEMBER_CAP;
  const cases = [
    ['over the cap', [...good, file('ZYRAN.008', cap + 1)], /^ZYRAN.008 is larger than 64 MiB$/],
    ['several over it', [file('ZYRAN.008', 2 ** 40), file('ZYRAN.009', cap + 1)], /^ZYRAN.008 and ZYRAN.009 are larger/],
    ['together over the total', Array.from({ length: 17 }, (_, i) => file(issue(i), cap)), /more than 256 MiB/],
    ['none of them', [file('notes.txt', 1), file('photo.zip.part', 1)], /none of them is an issue file/],
    ['contents files alone', [file('ZYRAN_C.007', 1), file('zyran_c.008', 1)],
     /^ZYRAN_C.007 and zyran_c.008 are contents files, with no issue file \(ZYRAN.0nn\) beside them$/],
  ];
  for (const [what, files, reason] of cases) {
    reads = 0;
    await assert.rejects(droppedFiles(files), error => error instanceof FilesError && reason.test(error.message), what);
    assert.equal(reads, 0, `${what}: nothing is read`);
  }
});

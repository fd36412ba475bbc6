// ZIP archives written for the tests, member by member, honest or hostile.
import { constants, crc32 as zlibCrc32, deflateRawSync } from 'node:zlib';

const LIMIT32 = 0xffffffff;

// A ZIP archive of members, each [path, bytes, method] (0 stored, 8 deflated) or an object
// that says more, every field but bytes optional:
//   { path, bytes, method, name: raw name bytes in place of path's UTF-8, flags,
//     data: the packed bytes as they are to be stored, size: the size to declare,
//     crc: the check to declare, zip64: sizes in a ZIP64 field whether or not they need it,
//     extra: an extra field for both headers, offset: the local header to point at }
// With { zip64: true } the end of the directory is written as ZIP64 as well.
export function zipOf(members, { zip64: zip64End = false } = {}) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const given of members) {
    const m = Array.isArray(given) ? { path: given[0], bytes: given[1], method: given[2] } : given;
    const bytes = m.bytes ?? Buffer.alloc(0);
    const method = m.method ?? 0;
    const name = m.name ?? Buffer.from(m.path);
    const data = m.data ?? (method === 8 ? deflateRawSync(bytes) : bytes);
    const size = m.size ?? bytes.length;
    const crc = m.crc ?? crc32(bytes);
    const wide = m.zip64 || size >= LIMIT32 || data.length >= LIMIT32;
    const sizes = Buffer.alloc(wide ? 20 : 0);
    if (wide) {
      sizes.writeUInt16LE(0x0001, 0);
      sizes.writeUInt16LE(16, 2);
      sizes.writeBigUInt64LE(BigInt(size), 4);
      sizes.writeBigUInt64LE(BigInt(data.length), 12);
    }
    const extra = Buffer.concat([sizes, m.extra ?? Buffer.alloc(0)]);
    const header = (signature, length) => {
      const h = Buffer.alloc(length);
      h.writeUInt32LE(signature, 0);
      return h;
    };
    const local = header(0x04034b50, 30);
    local.writeUInt16LE(wide ? 45 : 20, 4);
    local.writeUInt16LE(m.flags ?? 0, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(wide ? LIMIT32 : data.length, 18);
    local.writeUInt32LE(wide ? LIMIT32 : size, 22);
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(extra.length, 28);
    const central = header(0x02014b50, 46);
    central.writeUInt16LE(wide ? 45 : 20, 4);
    central.writeUInt16LE(wide ? 45 : 20, 6);
    central.writeUInt16LE(m.flags ?? 0, 8);
    central.writeUInt16LE(method, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(wide ? LIMIT32 : data.length, 20);
    central.writeUInt32LE(wide ? LIMIT32 : size, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt16LE(extra.length, 30);
    central.writeUInt32LE(m.offset ?? offset, 42);
    if (m.offset === undefined) {
      locals.push(local, name, extra, data);
      offset += local.length + name.length + extra.length + data.length;
    }
    centrals.push(central, name, extra);
  }
  return Buffer.concat([...locals, ...directoryEnd(Buffer.concat(centrals), members.length, offset, zip64End)]);
}

// The directory and the records that end it; a ZIP64 end says the counts and places in
// full, and the classic end then only points at it.
function directoryEnd(directory, count, at, zip64) {
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(zip64 ? 0xffff : count, 8);
  end.writeUInt16LE(zip64 ? 0xffff : count, 10);
  end.writeUInt32LE(zip64 ? LIMIT32 : directory.length, 12);
  end.writeUInt32LE(zip64 ? LIMIT32 : at, 16);
  if (!zip64) return [directory, end];
  const record = Buffer.alloc(56);
  record.writeUInt32LE(0x06064b50, 0);
  record.writeBigUInt64LE(44n, 4);
  record.writeUInt16LE(45, 12);
  record.writeUInt16LE(45, 14);
  record.writeBigUInt64LE(BigInt(count), 24);
  record.writeBigUInt64LE(BigInt(count), 32);
  record.writeBigUInt64LE(BigInt(directory.length), 40);
  record.writeBigUInt64LE(BigInt(at), 48);
  const locator = Buffer.alloc(20);
  locator.writeUInt32LE(0x07064b50, 0);
  locator.writeBigUInt64LE(BigInt(at + directory.length), 8);
  locator.writeUInt32LE(1, 16);
  return [directory, record, locator, end];
}

// An archive whose members all end in one deflated kernel: each member's packed data runs
// on over the local headers of the members after it, quoted as stored deflate blocks, so
// every member is valid, checks and all, and inflates to those headers and the whole
// kernel. n members of the kernel's size take little more room than the kernel packed once.
//   kernel: { packed: its raw deflate stream, size: its output's size,
//             crcFrom(crc): the check `crc` continued over its output }
export function overlappingZip(names, kernel) {
  const locals = names.map(path => {
    const name = Buffer.from(path);
    const local = Buffer.alloc(30 + name.length);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt16LE(name.length, 26);
    name.copy(local, 30);
    return { local, name };
  });
  // From the last member back: a member's output begins with the next member's header,
  // which holds that member's check and sizes.
  let size = kernel.size, packed = kernel.packed.length;
  for (let i = names.length - 1; i >= 0; --i) {
    const m = locals[i];
    const next = locals[i + 1];
    m.quote = next ? quoteOf(next.local.length) : Buffer.alloc(0);
    m.size = size + (next ? next.local.length : 0);
    m.packed = packed + m.quote.length + (next ? next.local.length : 0);
    m.local.writeUInt32LE(m.size, 22);
    m.local.writeUInt32LE(m.packed, 18);
    size = m.size;
    packed = m.packed;
  }
  // The checks from the last member back too: each covers the headers after it, the
  // checks of those among them.
  for (let i = names.length - 1; i >= 0; --i) {
    let crc = 0;
    for (let k = i + 1; k < names.length; ++k) crc = zlibCrc32(locals[k].local, crc);
    locals[i].crc = kernel.crcFrom(crc);
    locals[i].local.writeUInt32LE(locals[i].crc, 14);
  }
  const body = [], centrals = [];
  let offset = 0;
  for (const m of locals) {
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(m.crc, 16);
    central.writeUInt32LE(m.packed, 20);
    central.writeUInt32LE(m.size, 24);
    central.writeUInt16LE(m.name.length, 28);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, m.name);
    body.push(m.local, m.quote);
    offset += m.local.length + m.quote.length;
  }
  body.push(kernel.packed);
  offset += kernel.packed.length;
  return Buffer.concat([...body, ...directoryEnd(Buffer.concat(centrals), names.length, offset, false)]);
}

// The kernel of an overlapping archive: `bytes`, deflated.
export function kernelOf(bytes) {
  return { packed: deflateRawSync(bytes), size: bytes.length, crcFrom: crc => zlibCrc32(bytes, crc) };
}

// The kernel of `size` zero bytes, packed and checked a stretch at a time so that a kernel
// of gigabytes is never in memory: each stretch is deflated on its own up to a byte boundary
// (a sync flush), refers to nothing before it, and so may follow any other.
export function zeroKernel(size) {
  const stretch = Buffer.alloc(Math.min(size, 64 << 20));
  const flushed = n => deflateRawSync(stretch.subarray(0, n), { finishFlush: constants.Z_SYNC_FLUSH, level: 9 });
  const whole = flushed(stretch.length);
  const parts = [];
  for (let left = size; left > 0; left -= stretch.length) {
    parts.push(left >= stretch.length ? whole : flushed(left));
  }
  parts.push(deflateRawSync(Buffer.alloc(0)));  // the last block, empty
  return {
    packed: Buffer.concat(parts),
    size,
    crcFrom: crc => {
      for (let left = size; left > 0; left -= stretch.length) {
        crc = zlibCrc32(stretch.subarray(0, Math.min(left, stretch.length)), crc);
      }
      return crc;
    },
  };
}

// A stored deflate block, not the last, of `length` bytes: its header, the bytes follow.
function quoteOf(length) {
  const block = Buffer.alloc(5);
  block.writeUInt16LE(length, 1);
  block.writeUInt16LE(~length & 0xffff, 3);
  return block;
}

export function crc32(bytes) { return zlibCrc32(bytes, 0); }

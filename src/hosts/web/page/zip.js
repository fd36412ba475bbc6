// A ZIP archive opened in the page: its members stored or deflated, inflated by the browser's
// own DecompressionStream, so the page needs no library for it. The folder the reader sees is
// the archive's top level, or, when that holds no issue file, the one folder inside that does.
'use strict';

const RivexZip = (() => {
  const ISSUE_FILE = /^zyran(_c)?\.\d{3}$/i;

  class ZipError extends Error {}

  const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    return c >>> 0;
  });
  function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  function u16(view, at) { return view.getUint16(at, true); }
  function u32(view, at) { return view.getUint32(at, true); }

  // The members of the archive: { path, method, compressedSize, size, dataAt }.
  function members(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    // The end record is in the last 64 KiB and 22 bytes (its comment at most 65535 bytes).
    let end = -1;
    for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); --at) {
      if (u32(view, at) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new ZipError('not a ZIP archive');
    const count = u16(view, end + 10);
    let at = u32(view, end + 16);
    const list = [];
    for (let i = 0; i < count; ++i) {
      if (at + 46 > bytes.length || u32(view, at) !== 0x02014b50) {
        throw new ZipError('the archive\'s directory is damaged');
      }
      const nameLength = u16(view, at + 28);
      const local = u32(view, at + 42);
      const path = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      if (local + 30 > bytes.length || u32(view, local) !== 0x04034b50) {
        throw new ZipError(`the archive's member ${path} is damaged`);
      }
      list.push({
        path,
        method: u16(view, at + 10),
        crc: u32(view, at + 16),
        compressedSize: u32(view, at + 20),
        size: u32(view, at + 24),
        dataAt: local + 30 + u16(view, local + 26) + u16(view, local + 28),
      });
      at += 46 + nameLength + u16(view, at + 30) + u16(view, at + 32);
    }
    return list;
  }

  async function inflate(data) {
    const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function contents(bytes, member) {
    const data = bytes.subarray(member.dataAt, member.dataAt + member.compressedSize);
    if (member.dataAt + member.compressedSize > bytes.length) {
      throw new ZipError(`the archive's member ${member.path} is cut short`);
    }
    if (member.method !== 0 && member.method !== 8) {
      throw new ZipError(`the archive's member ${member.path} is packed in a way the page cannot read`);
    }
    let bytesOut;
    try {
      bytesOut = member.method === 0 ? data.slice() : await inflate(data);
    } catch (error) {
      throw new ZipError(`the archive's member ${member.path} is damaged`);
    }
    if (bytesOut.length !== member.size || crc32(bytesOut) !== member.crc) {
      throw new ZipError(`the archive's member ${member.path} is damaged`);
    }
    return bytesOut;
  }

  // The files of the folder the reader sees: [{ name, bytes }].
  async function folderFiles(bytes) {
    const files = members(bytes).filter(m => !m.path.endsWith('/'));
    const folderOf = path => path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '';
    const baseOf = path => path.slice(path.lastIndexOf('/') + 1);
    const withIssues = [...new Set(files.filter(m => ISSUE_FILE.test(baseOf(m.path)))
                                         .map(m => folderOf(m.path)))];
    let folder = '';
    if (!withIssues.includes('')) {
      if (withIssues.length !== 1) {
        throw new ZipError(withIssues.length === 0 ? 'the archive holds no issue file'
                                                   : 'the archive holds issues in more than one folder');
      }
      folder = withIssues[0];
    }
    const chosen = files.filter(m => folderOf(m.path) === folder);
    return Promise.all(chosen.map(async m => ({ name: baseOf(m.path), bytes: await contents(bytes, m) })));
  }

  return { folderFiles, ZipError };
})();

if (typeof module !== 'undefined') module.exports = RivexZip;

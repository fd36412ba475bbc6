// What the page opens as a new magazine: issue files dropped or chosen, or the folder of a
// ZIP archive that holds them. An archive is read where it lies, a stretch at a time, and of
// its members only the issue and contents files of that folder are inflated, by the
// browser's own DecompressionStream, each stopped at its declared size. Whoever made the
// archive, opening it costs the page no more than the caps below.
'use strict';

const RivexZip = (() => {
  // The most the page reads: one file, as the native reader (far more than an issue the
  // reader can use), and all the files of a magazine together.
  const MEMBER_CAP = 64 * 1024 * 1024;
  const TOTAL_CAP = 256 * 1024 * 1024;
  // The most members an archive may list, and the most bytes its directory may take: a
  // magazine is at most 200 files, and half a million members far more than any collection.
  const MEMBER_COUNT_CAP = 500000;
  const DIRECTORY_CAP = 64 * 1024 * 1024;
  // A member whose path is deeper than this many folders, or longer than this many bytes
  // as UTF-8, is never the magazine's.
  const DEPTH_CAP = 64;
  const PATH_BYTES_CAP = 4096;
  // Packed bytes handed to the inflater at a time: deflate makes at most 1032 bytes of one,
  // so no more than about 4 MiB is inflated beyond where the reader looks.
  const PIECE = 4096;
  // Names listed in a message before the rest are counted.
  const NAMES_SHOWN = 10;

  const MIB = 1024 * 1024;

  // Why an archive cannot be read; why dropped files cannot be. Both messages are in words
  // for the page's user, their names made safe to show.
  class ZipError extends Error {}
  class FilesError extends Error {}

  // The names the program reads: its search for "ZYRAN.0??" and the contents files it opens,
  // "ZYRAN_C.0??", as DOS matches them: in any case, each "?" one character of a DOS name
  // or none.
  const MAGAZINE_FILE = /^zyran(_c)?\.0([^\0- "*+,./:;<=>?[\\\]|\x7f]{0,2})$/i;
  function magazineFile(name) {
    const found = MAGAZINE_FILE.exec(name);
    // The program sees the name as UTF-8: its extension is three bytes at most.
    if (!found || (/[^\0-\x7f]/.test(found[2]) && utf8Length(found[2]) > 2)) {
      return null;
    }
    return { contents: found[1] !== undefined };
  }

  // Code page 437 from 80h on; below, it is ASCII.
  const CP437_HIGH =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' +
    '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  function cp437(bytes) {
    let text = '';
    for (const byte of bytes) text += byte < 0x80 ? String.fromCharCode(byte) : CP437_HIGH[byte - 0x80];
    return text;
  }
  const utf8 = new TextDecoder('utf-8');
  const utf8Length = text => new TextEncoder().encode(text).length;

  // A name as a message may show it: no character that could move or reorder the text
  // around it, and cut when long.
  function shown(name) {
    const safe = name.replace(/[\0-\x1f\x7f-\x9f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '?');
    return safe.length > 80 ? `${safe.slice(0, 79)}…` : safe;
  }
  // "a, b and c", or the first few and how many more; `between` parts items that hold commas.
  function listed(items, between = ', ') {
    const all = items.slice(0, NAMES_SHOWN + 1).map(shown);
    if (items.length > NAMES_SHOWN) {
      const more = (items.length - NAMES_SHOWN).toLocaleString('en-US');
      return `${all.slice(0, NAMES_SHOWN).join(between)}${between === ', ' ? ' and' : '; and'} ${more} more`;
    }
    if (all.length < 2) return all.join('');
    return `${all.slice(0, -1).join(between)}${between === ', ' ? ' and' : ';'} ${all.at(-1)}`;
  }

  // The check of ZIP members, eight bytes a step: table t gives a byte's check t bytes on.
  const CRC_TABLES = new Int32Array(8 * 256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    CRC_TABLES[n] = c;
  }
  for (let n = 0; n < 8 * 256 - 256; ++n) {
    CRC_TABLES[n + 256] = (CRC_TABLES[n] >>> 8) ^ CRC_TABLES[CRC_TABLES[n] & 0xff];
  }
  // The check of `bytes`, or of what went before them and then them when `crc` is theirs.
  function crc32(bytes, crc = 0) {
    const t = CRC_TABLES;
    let c = ~crc, i = 0;
    for (const last = bytes.length - 8; i <= last; i += 8) {
      const word = c ^ (bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24);
      c = t[1792 + (word & 0xff)] ^ t[1536 + ((word >>> 8) & 0xff)] ^ t[1280 + ((word >>> 16) & 0xff)] ^
          t[1024 + (word >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^
          t[bytes[i + 7]];
    }
    for (; i < bytes.length; ++i) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  function u16(view, at) { return view.getUint16(at, true); }
  function u32(view, at) { return view.getUint32(at, true); }
  // A 64-bit field as a number: exact up to 2^53, and past that still too big for any cap.
  function u64(view, at) { return u32(view, at) + u32(view, at + 4) * 2 ** 32; }

  async function bytesOf(blob, from, to) {
    return new Uint8Array(await blob.slice(from, to).arrayBuffer());
  }
  function viewOf(bytes) { return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength); }

  const damaged = why => new ZipError(`the archive is damaged (${why})`);
  const bomb = why => new ZipError(`${why} (a possible zip bomb, built to unpack to far more than it holds)`);

  // Where the directory is and how many members it lists, from the end record and, where
  // its fields are full, the ZIP64 end record it points to.
  async function directoryPlace(blob) {
    if (blob.size < 22) throw new ZipError('not a ZIP archive');
    const tailAt = Math.max(0, blob.size - 22 - 65535);
    const tail = await bytesOf(blob, tailAt, blob.size);
    const view = viewOf(tail);
    let end = -1;
    for (let at = tail.length - 22; at >= 0; --at) {
      if (u32(view, at) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new ZipError('not a ZIP archive');
    const place = {
      count: u16(view, end + 10), size: u32(view, end + 12), at: u32(view, end + 16),
      limit: tailAt + end,  // where the directory must have ended
    };
    const full = place.count === 0xffff || place.size === 0xffffffff || place.at === 0xffffffff;
    if (!full && (u16(view, end + 4) !== 0 || u16(view, end + 6) !== 0 || u16(view, end + 8) !== place.count)) {
      throw new ZipError('it is one part of an archive split across several files');
    }
    const locatorAt = tailAt + end - 20;
    if (full && locatorAt >= 0) {
      const locator = viewOf(await bytesOf(blob, locatorAt, locatorAt + 20));
      if (u32(locator, 0) === 0x07064b50) {
        const recordAt = u64(locator, 8);
        if (recordAt + 56 > locatorAt) throw damaged('its ZIP64 end record lies outside it');
        const record = viewOf(await bytesOf(blob, recordAt, recordAt + 56));
        if (u32(record, 0) !== 0x06064b50) throw damaged('its ZIP64 end record is missing');
        Object.assign(place, { count: u64(record, 32), size: u64(record, 40), at: u64(record, 48),
                               limit: recordAt });
      }
    }
    if (place.count > MEMBER_COUNT_CAP) {
      throw new ZipError(`it lists ${place.count.toLocaleString('en-US')} members, more than the page ` +
                         `takes (${MEMBER_COUNT_CAP.toLocaleString('en-US')})`);
    }
    if (place.size > DIRECTORY_CAP) throw new ZipError(`its directory is larger than ${DIRECTORY_CAP / MIB} MiB`);
    if (place.at + place.size > place.limit) throw damaged('its directory runs past its end');
    return place;
  }

  // The name of a member in its directory entry: UTF-8 when its flags say so or when an
  // Info-ZIP Unicode path field holds it for this very name, else code page 437.
  function nameOf(raw, flags, unicodePath) {
    if (unicodePath) return utf8.decode(unicodePath);
    return flags & 0x800 ? utf8.decode(raw) : cp437(raw);
  }

  // What the directory says: every member's stretch of the archive, at the least it can be
  // until its local header is read ([from, to) at 2i, 2i + 1), and in full only the members
  // whose own name may be an issue or contents file's: { index, path, flags, method, crc,
  // compressedSize, size, localAt }. The rest cost no more than a look at their bytes.
  function directoryOf(directory, count) {
    const view = viewOf(directory);
    const spans = new Float64Array(2 * count);
    const named = [];
    let at = 0;
    for (let i = 0; i < count; ++i) {
      if (at + 46 > directory.length || u32(view, at) !== 0x02014b50) throw damaged('its directory is damaged');
      const nameLength = u16(view, at + 28), extraLength = u16(view, at + 30);
      const next = at + 46 + nameLength + extraLength + u16(view, at + 32);
      if (next > directory.length) throw damaged('its directory is damaged');
      const raw = directory.subarray(at + 46, at + 46 + nameLength);
      const m = {
        index: i, flags: u16(view, at + 8), method: u16(view, at + 10), crc: u32(view, at + 16),
        compressedSize: u32(view, at + 20), size: u32(view, at + 24), localAt: u32(view, at + 42),
      };
      let unicodePath = null;
      const extraEnd = at + 46 + nameLength + extraLength;
      for (let e = at + 46 + nameLength; e + 4 <= extraEnd;) {
        const id = u16(view, e), length = u16(view, e + 2), body = e + 4;
        if (body + length > extraEnd) break;
        if (id === 0x0001) {
          // ZIP64: the full values of the fields that are full, in this order.
          let field = body;
          for (const key of ['size', 'compressedSize', 'localAt']) {
            if (m[key] === 0xffffffff && field + 8 <= body + length) {
              m[key] = u64(view, field);
              field += 8;
            }
          }
        } else if (id === 0x7075 && length >= 5 && directory[body] === 1 && u32(view, body + 1) === crc32(raw)) {
          unicodePath = directory.subarray(body + 5, body + length);
        }
        e = body + length;
      }
      spans[2 * i] = m.localAt;
      spans[2 * i + 1] = m.localAt + 30 + m.compressedSize;
      // "/" is the same byte in code page 437 and in UTF-8; a magazine file's name is 7 to
      // 11 bytes in either, and begins with a "Z".
      const path = unicodePath ?? raw;
      const base = path.length - 1 - path.lastIndexOf(0x2f);
      if (base >= 7 && base <= 11 && (path[path.length - base] | 0x20) === 0x7a && path.length <= PATH_BYTES_CAP) {
        m.path = nameOf(raw, m.flags, unicodePath);
        // Code page 437 takes up to three bytes a character in UTF-8.
        if (path.length * 3 <= PATH_BYTES_CAP || utf8Length(m.path) <= PATH_BYTES_CAP) named.push(m);
      }
      at = next;
    }
    return { spans, named };
  }

  // A member's path as folder names and its own name, "./a//b" as ["a", "b"]; nothing for a
  // path that climbs out of the archive, names a folder, or lies too deep.
  function partsOf(path) {
    if (path.endsWith('/')) return null;
    const parts = [];
    let from = 0;
    for (;;) {
      const slash = path.indexOf('/', from);
      const part = path.slice(from, slash < 0 ? path.length : slash);
      if (part === '..') return null;
      if (part !== '' && part !== '.') {
        if (parts.length > DEPTH_CAP) return null;
        parts.push(part);
      }
      if (slash < 0) return parts.length ? parts : null;
      from = slash + 1;
    }
  }

  // Refuses an archive whose members' stretches (local header and packed data) overlap one
  // another or the directory, as unzip does: members that share their data inflate many
  // times what the archive holds. `spans` holds a member's [from, to) at 2i and 2i + 1.
  function refuseOverlaps(spans, directoryAt, directoryEnd) {
    const order = Uint32Array.from({ length: spans.length / 2 }, (_, i) => i)
      .sort((a, b) => spans[2 * a] - spans[2 * b]);
    let reach = -1;
    for (const i of order) {
      const from = spans[2 * i], to = spans[2 * i + 1];
      if (from < reach) throw bomb('its members overlap one another');
      if (from < directoryEnd && to > directoryAt) throw bomb('a member overlaps its directory');
      reach = Math.max(reach, to);
    }
  }

  // The methods a reader may meet, for saying which one the page cannot unpack.
  const METHODS = { 1: 'Shrink', 6: 'Implode', 9: 'Deflate64', 12: 'bzip2', 14: 'LZMA', 93: 'Zstandard',
                    95: 'xz', 98: 'PPMd', 99: 'AES encryption' };
  // Why the page cannot read a member it needs, before reading it; null when it can.
  function unreadable(m) {
    if (m.flags & 1 || m.method === 99) return 'is encrypted';
    if (m.method !== 0 && m.method !== 8) {
      return `is packed with ${METHODS[m.method] ?? `method ${m.method}`}, which the page cannot unpack`;
    }
    if (m.size > MEMBER_CAP) return `is larger than ${MEMBER_CAP / MIB} MiB`;
    if (m.method === 0 && m.compressedSize !== m.size) return 'is damaged';
    return null;
  }

  // The bytes a member inflates to, a piece at a time, and their check: damaged the moment
  // they come to more than the size it declares, and the inflater is stopped there.
  async function inflate(packed, size, name) {
    const inflater = new DecompressionStream('deflate-raw');
    const writer = inflater.writable.getWriter();
    const reader = inflater.readable.getReader();
    const feeding = feed(packed, writer);
    feeding.catch(() => {});  // the reader's end says what went wrong
    const out = new Uint8Array(size);
    let length = 0, crc = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (value.length > size - length) {
          throw new ZipError(`${shown(name)} is damaged: it inflates to more than the ${size.toLocaleString('en-US')} bytes it declares`);
        }
        out.set(value, length);
        length += value.length;
        crc = crc32(value, crc);
      }
      await feeding;
    } catch (error) {
      reader.cancel().catch(() => {});
      throw error instanceof ZipError ? error : new ZipError(`${shown(name)} is damaged`);
    }
    if (length !== size) throw new ZipError(`${shown(name)} is damaged`);
    return { bytes: out, crc };
  }
  async function feed(packed, writer) {
    const source = packed.stream().getReader();
    try {
      for (;;) {
        const { done, value } = await source.read();
        if (done) break;
        for (let at = 0; at < value.length; at += PIECE) await writer.write(value.subarray(at, at + PIECE));
      }
      await writer.close();
    } catch (error) {
      source.cancel().catch(() => {});
      throw error;
    }
  }

  // The folder of the archive that is the magazine: the top level, or when that holds no
  // issue file, the one folder inside that does.
  function folderOf(members) {
    const holding = new Set();
    for (const m of members) {
      if (magazineFile(m.parts.at(-1))?.contents === false) holding.add(m.folder);
    }
    if (holding.size === 0) throw new ZipError('the archive holds no issue file');
    if (holding.has('')) return '';
    if (holding.size > 1) {
      throw new ZipError(`the archive holds issues in more than one folder (${listed([...holding].sort())}): ` +
                         'put the one to read in an archive of its own');
    }
    return [...holding][0];
  }

  // The issue and contents files of the archive's magazine folder: [{ name, bytes }].
  // `archive` is a Blob (a File) or the archive's bytes.
  async function folderFiles(archive) {
    const blob = archive instanceof Blob ? archive : new Blob([archive]);
    const place = await directoryPlace(blob);
    const { spans, named } = directoryOf(await bytesOf(blob, place.at, place.at + place.size), place.count);
    refuseOverlaps(spans, place.at, place.at + place.size);
    const members = [];
    for (const m of named) {
      m.parts = partsOf(m.path);
      if (!m.parts) continue;
      m.folder = m.parts.slice(0, -1).join('/');
      members.push(m);
    }

    const folder = folderOf(members);
    const byName = new Map();  // the first member of a name is the one read, as in a folder
    for (const m of members) {
      const name = m.parts.at(-1);
      if (m.folder === folder && magazineFile(name) && !byName.has(name)) byName.set(name, m);
    }
    const wanted = [...byName.values()];
    const problems = [];
    for (const m of wanted) {
      const why = unreadable(m);
      if (why) problems.push(`${m.parts.at(-1)} ${why}`);
    }
    if (problems.length) throw new ZipError(listed(problems, '; '));
    const total = wanted.reduce((sum, m) => sum + m.size, 0);
    if (total > TOTAL_CAP) {
      throw new ZipError(`its issue and contents files come to more than ${TOTAL_CAP / MIB} MiB`);
    }

    for (const m of wanted) {
      const name = m.parts.at(-1);
      if (m.localAt + 30 > blob.size) throw new ZipError(`${shown(name)} is cut short`);
      const local = viewOf(await bytesOf(blob, m.localAt, m.localAt + 30));
      if (u32(local, 0) !== 0x04034b50) throw new ZipError(`${shown(name)} is damaged`);
      m.dataAt = m.localAt + 30 + u16(local, 26) + u16(local, 28);
      spans[2 * m.index + 1] = m.dataAt + m.compressedSize;
      if (m.dataAt + m.compressedSize > blob.size) throw new ZipError(`${shown(name)} is cut short`);
    }
    refuseOverlaps(spans, place.at, place.at + place.size);

    const files = [];
    for (const m of wanted) {
      const name = m.parts.at(-1);
      const packed = blob.slice(m.dataAt, m.dataAt + m.compressedSize);
      let bytes, crc;
      if (m.method === 0) {
        bytes = new Uint8Array(await packed.arrayBuffer());
        crc = crc32(bytes);
      } else {
        ({ bytes, crc } = await inflate(packed, m.size, name));
      }
      if (crc !== m.crc) throw new ZipError(`${shown(name)} is damaged`);
      files.push({ name, bytes });
    }
    return files;
  }

  // Dropped or chosen files as they are: the issue and contents files among them, each
  // looked at for its size before a byte of it is read.
  async function droppedFiles(list) {
    const usable = list.filter(f => magazineFile(f.name));
    if (usable.length === 0) {
      throw new FilesError('none of them is an issue file (ZYRAN.0nn) or a contents file (ZYRAN_C.0nn)');
    }
    // Contents files alone make a magazine of no issue: an empty menu.
    if (!usable.some(f => !magazineFile(f.name).contents)) {
      throw new FilesError(`${listed(usable.map(f => f.name))} ${usable.length > 1 ? 'are contents files' : 'is a contents file'}, ` +
                           `with no issue file (ZYRAN.0nn) beside ${usable.length > 1 ? 'them' : 'it'}`);
    }
    const large = usable.filter(f => f.size > MEMBER_CAP);
    if (large.length) {
      throw new FilesError(`${listed(large.map(f => f.name))} ${large.length > 1 ? 'are' : 'is'} ` +
                           `larger than ${MEMBER_CAP / MIB} MiB`);
    }
    if (usable.reduce((sum, f) => sum + f.size, 0) > TOTAL_CAP) {
      throw new FilesError(`together they come to more than ${TOTAL_CAP / MIB} MiB`);
    }
    return Promise.all(usable.map(async f => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
  }

  // Whether a file is a ZIP archive, by its first bytes whatever its name.
  async function isZip(file) {
    const start = await bytesOf(file, 0, 4);
    return start.length === 4 && start[0] === 0x50 && start[1] === 0x4b &&
           ((start[2] === 3 && start[3] === 4) || (start[2] === 5 && start[3] === 6));
  }

  // A new magazine from what the user dropped or chose: one ZIP archive, or issue files.
  async function magazineOf(list) {
    if (list.length === 1 && (/\.zip$/i.test(list[0].name) || await isZip(list[0]))) return folderFiles(list[0]);
    const archives = list.filter(f => /\.zip$/i.test(f.name));
    if (archives.length && !list.some(f => magazineFile(f.name))) {
      throw new FilesError('open one ZIP archive at a time');
    }
    return droppedFiles(list);
  }

  return { magazineOf, folderFiles, droppedFiles, magazineFile, cp437, ZipError, FilesError, MEMBER_CAP, TOTAL_CAP,
           DEPTH_CAP, PATH_BYTES_CAP };
})();

if (typeof module !== 'undefined') module.exports = RivexZip;

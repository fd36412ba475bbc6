// ZIP archives written byte by byte, for the shapes no archiver makes on purpose: members
// that share their data, sizes and checksums that lie, ZIP64 records, names in code page
// 437 or flagged as UTF-8, encrypted members and unknown methods. Data is deflated with
// zlib; every record is as APPNOTE.TXT lays it out.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivex::testing {

inline void Put16(std::string& out, std::uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint64_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}
inline void Put64(std::string& out, std::uint64_t v) {
  Put32(out, v & 0xFFFFFFFF);
  Put32(out, v >> 32);
}

inline std::uint32_t Crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// `count` zero bytes, raw-deflated a stretch at a time, and their CRC-32: 1 GB comes to
// about 1 MB, as a zip bomb's data does.
struct Deflated {
  std::string data;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};
inline Deflated DeflatedZeros(std::uint64_t count) {
  Deflated out;
  out.size = count;
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string chunk(1 << 16, '\0');
  std::uint64_t left = count;
  for (;;) {
    const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = take;
    left -= take;
    out.crc = static_cast<std::uint32_t>(crc32(out.crc, z.next_in, take));
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int r;
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = static_cast<uInt>(chunk.size());
      r = deflate(&z, flush);
      out.data.append(chunk.data(), chunk.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  return out;
}
inline std::string Deflate(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

class RawZip {
 public:
  // What a member's headers say; the data is whatever the test writes.
  struct Record {
    std::string name;          // the bytes as stored
    std::uint16_t flags = 0;   // bit 0 encrypted, bit 11 the name is UTF-8
    std::uint16_t method = 8;  // 0 stored, 8 deflated, 12 bzip2, ...
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;        // of its local header
    bool zip64 = false;              // sizes (and the offset, in the directory) in ZIP64 fields
    std::string central_extra;       // extra fields of the directory record beside ZIP64's
    std::string local_extra;         // extra fields of the local header beside ZIP64's
    std::uint16_t made_by = 0x031E;  // Unix, version 3.0
    std::uint32_t external = 0100644u << 16;
  };

  // A member as an archiver writes it: stored or deflated, local header, data and record.
  Record& Add(const std::string& name, const std::string& bytes, std::uint16_t method = 8,
              std::uint16_t flags = 0) {
    Record r;
    r.name = name;
    r.method = method;
    r.flags = flags;
    r.crc = Crc(bytes);
    r.size = bytes.size();
    const std::string data = method == 8 ? Deflate(bytes) : bytes;
    r.compressed = data.size();
    Local(r, data);
    records.push_back(r);
    return records.back();
  }
  // A folder of the archive, as a record of its own.
  void AddFolder(const std::string& name) {
    Record r;
    r.name = name;
    r.method = 0;
    r.external = (040755u << 16) | 0x10;
    Local(r, "");
    records.push_back(r);
  }
  // The local header of `r` and then `data` at the end of what is written: sets its offset.
  void Local(Record& r, const std::string& data) {
    r.offset = bytes.size();
    std::string extra;
    if (r.zip64) {
      Put16(extra, 0x0001);
      Put16(extra, 16);
      Put64(extra, r.size);
      Put64(extra, r.compressed);
    }
    extra += r.local_extra;
    Put32(bytes, 0x04034B50);
    Put16(bytes, r.zip64 ? 45 : 20);
    Put16(bytes, r.flags);
    Put16(bytes, r.method);
    Put32(bytes, 0x00210000);  // 1980-01-01 00:00
    Put32(bytes, r.crc);
    Put32(bytes, r.zip64 ? 0xFFFFFFFF : r.compressed);
    Put32(bytes, r.zip64 ? 0xFFFFFFFF : r.size);
    Put16(bytes, r.name.size());
    Put16(bytes, extra.size());
    bytes += r.name + extra + data;
  }

  // The archive: what is written, the directory of `records` and its end; ZIP64's end too
  // when `zip64_end` asks or the directory needs it. `end_entries` when given is the count
  // the end gives, whatever the records.
  std::string Finish(bool zip64_end = false, std::int64_t end_entries = -1,
                     std::int64_t end_directory_bytes = -1) const {
    std::string out = bytes;
    const std::uint64_t start = out.size();
    for (const Record& r : records) {
      std::string extra;
      if (r.zip64) {
        Put16(extra, 0x0001);
        Put16(extra, 24);
        Put64(extra, r.size);
        Put64(extra, r.compressed);
        Put64(extra, r.offset);
      }
      extra += r.central_extra;
      Put32(out, 0x02014B50);
      Put16(out, r.made_by);
      Put16(out, r.zip64 ? 45 : 20);
      Put16(out, r.flags);
      Put16(out, r.method);
      Put32(out, 0x00210000);
      Put32(out, r.crc);
      Put32(out, r.zip64 ? 0xFFFFFFFF : r.compressed);
      Put32(out, r.zip64 ? 0xFFFFFFFF : r.size);
      Put16(out, r.name.size());
      Put16(out, extra.size());
      Put16(out, 0);  // comment
      Put16(out, 0);  // disk
      Put16(out, 0);  // internal attributes
      Put32(out, r.external);
      Put32(out, r.zip64 ? 0xFFFFFFFF : r.offset);
      out += r.name + extra;
    }
    const std::uint64_t size = end_directory_bytes >= 0
                                   ? static_cast<std::uint64_t>(end_directory_bytes)
                                   : out.size() - start;
    const std::uint64_t count =
        end_entries >= 0 ? static_cast<std::uint64_t>(end_entries) : records.size();
    const bool wide = zip64_end || count > 0xFFFF || start > 0xFFFFFFFF;
    if (wide) {
      const std::uint64_t at = out.size();
      Put32(out, 0x06064B50);
      Put64(out, 44);
      Put16(out, 45);
      Put16(out, 45);
      Put32(out, 0);
      Put32(out, 0);
      Put64(out, count);
      Put64(out, count);
      Put64(out, size);
      Put64(out, start);
      Put32(out, 0x07064B50);
      Put32(out, 0);
      Put64(out, at);
      Put32(out, 1);
    }
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, wide ? 0xFFFF : count);
    Put16(out, wide ? 0xFFFF : count);
    Put32(out, wide ? 0xFFFFFFFF : size);
    Put32(out, wide ? 0xFFFFFFFF : start);
    Put16(out, 0);
    return out;
  }

  void Write(const std::filesystem::path& path, bool zip64_end = false) const {
    std::ofstream(path, std::ios::binary) << Finish(zip64_end);
  }

  std::string bytes;  // the members written so far
  std::vector<Record> records;
};

// A zip bomb of members that overlap, after David Fifield's construction: local headers one
// after another, each member's data quoting the later members' headers in stored deflate
// blocks and ending in one kernel of `kernel_zeros` zeros that every member shares. Every
// size and CRC is right, so a reader that follows the directory inflates the kernel once
// for each member: 100 members of a 1 GB kernel make 100 GB from a 1 MB archive.
inline std::string OverlappingBomb(const std::vector<std::string>& names,
                                   std::uint64_t kernel_zeros) {
  const Deflated kernel = DeflatedZeros(kernel_zeros);
  const std::size_t n = names.size();
  std::vector<RawZip::Record> records(n);
  std::vector<std::string> headers(n);
  const auto header_of = [](RawZip::Record& r) {
    RawZip scratch;
    scratch.Local(r, "");
    return scratch.bytes;
  };
  const auto quote = [](const std::string& header) {
    std::string q(1, '\0');  // a stored block, not the last
    Put16(q, header.size());
    Put16(q, header.size() ^ 0xFFFF);
    return q;
  };
  // From the last member back: its data is the next members' quoted headers, then the kernel.
  for (std::size_t i = n; i-- > 0;) {
    RawZip::Record& r = records[i];
    r.name = names[i];
    if (i + 1 == n) {
      r.compressed = kernel.data.size();
      r.size = kernel.size;
      r.crc = kernel.crc;
    } else {
      const std::string& next = headers[i + 1];
      r.compressed = quote(next).size() + next.size() + records[i + 1].compressed;
      r.size = next.size() + records[i + 1].size;
      r.crc = static_cast<std::uint32_t>(
          crc32_combine(Crc(next), records[i + 1].crc, static_cast<z_off_t>(records[i + 1].size)));
    }
    headers[i] = header_of(r);
  }
  RawZip zip;
  for (std::size_t i = 0; i < n; ++i) {
    records[i].offset = zip.bytes.size();
    zip.bytes += headers[i];
    if (i + 1 < n) zip.bytes += quote(headers[i + 1]);
  }
  zip.bytes += kernel.data;
  zip.records = records;
  return zip.Finish();
}

// The Info-ZIP Unicode path extra field (0x7075) for a member stored as `stored`.
inline std::string UnicodePathField(const std::string& stored, const std::string& utf8,
                                    std::uint32_t crc_change = 0) {
  std::string field;
  Put16(field, 0x7075);
  Put16(field, 5 + utf8.size());
  field += '\x01';
  Put32(field, Crc(stored) ^ crc_change);
  field += utf8;
  return field;
}

}  // namespace rivex::testing

// The index of an archive's members, read once from its central directory: the end record
// (ZIP64's too), then each record a stretch at a time, then the members' places checked
// against one another. Time and memory go in proportion to the directory, within the caps.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "hosts/archive/zip_format.h"
#include "hosts/look/cp437.h"
#include "hosts/messages/message_text.h"

namespace rivex {

ZipFolder::Source::~Source() {
  close(fd);
}

void ZipFolder::Source::Trouble(const std::string& path, const std::string& why) {
  const std::string line = zip::Shortened(path) + " cannot be read: " + why;
  if (std::find(troubles.begin(), troubles.end(), line) != troubles.end()) return;
  if (troubles.size() < 8) {
    troubles.push_back(line);
  } else {
    ++more_troubles;
  }
}

namespace zip {

std::ptrdiff_t ReadAt(int fd, std::uint64_t at, void* to, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(to);
  std::size_t done = 0;
  while (done < count && at + done < (std::uint64_t{1} << 62)) {
    const ssize_t n = pread(fd, out + done, count - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(done);
}

std::string Shortened(std::string_view text, std::size_t most) {
  if (text.size() <= most) return std::string(text);
  std::size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

namespace {

constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kZip64EndBytes = 56;
constexpr std::size_t kLocatorBytes = 20;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kMostExamples = 8;

// The directory, a record at a time, through a window of the file that grows only to the
// largest record (at most 46 + 3 * 65,535 bytes).
class DirectoryStretch {
 public:
  DirectoryStretch(int fd, std::uint64_t from, std::uint64_t to) : fd_(fd), at_(from), end_(to) {}

  // The next `count` bytes, good until the next call; nothing when the directory has fewer
  // or the file cannot be read.
  const std::uint8_t* Peek(std::size_t count) {
    if (count > end_ - at_) return nullptr;
    if (at_ < held_at_ || at_ + count > held_at_ + held_) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kStretch), end_ - at_));
      if (window_.size() < want) window_.resize(want);
      const std::ptrdiff_t got = ReadAt(fd_, at_, window_.data(), want);
      if (got < static_cast<std::ptrdiff_t>(count)) return nullptr;
      held_at_ = at_;
      held_ = static_cast<std::size_t>(got);
    }
    return window_.data() + (at_ - held_at_);
  }
  void Skip(std::size_t count) { at_ += count; }
  bool AtEnd() const { return at_ >= end_; }

 private:
  static constexpr std::size_t kStretch = 64 * 1024;
  int fd_;
  std::uint64_t at_, end_;
  std::uint64_t held_at_ = 0;
  std::size_t held_ = 0;
  std::vector<std::uint8_t> window_;
};

// What the end of the directory says.
struct End {
  std::uint64_t at = 0;  // where the end record (ZIP64's, when there is one) begins
  std::uint64_t entries = 0;
  std::uint64_t directory_bytes = 0;
  std::uint64_t directory_offset = 0;
  bool zip64 = false;
};

// A member's place in the file: its local header, its name as stored and its data, the
// least it can take whatever its local extra field holds.
struct Span {
  std::uint64_t from = 0, to = 0;
  std::uint32_t record = 0;  // its place in the directory
  std::uint32_t member = kNotKept;
  static constexpr std::uint32_t kNotKept = UINT32_MAX;
};

[[noreturn]] void Refuse(const ZipFolder::Source& source, const std::string& why) {
  throw ArchiveError(source.name + ": " + why);
}

[[noreturn]] void Damaged(const ZipFolder::Source& source, const std::string& detail) {
  Refuse(source, "the archive is damaged or truncated (" + detail + ")");
}

// What the first bytes say the file is, when no end of a directory is found: a ZIP archive
// whose end is missing, or no ZIP archive at all.
[[noreturn]] void NoEnd(const ZipFolder::Source& source) {
  std::uint8_t head[4] = {};
  if (ReadAt(source.fd, 0, head, 4) == 4 && U32(head) == kLocalHeader) {
    Damaged(source, "its directory of members at the end cannot be read");
  }
  Refuse(source, "neither a folder nor a ZIP archive");
}

[[noreturn]] void RefuseSplit(const ZipFolder::Source& source) {
  Refuse(source, "the archive is one part of a split archive, which rivex cannot read");
}

// The last bytes of the file, where the end record is: its 22 bytes and a comment of up
// to 65,535.
std::vector<std::uint8_t> ReadTail(const ZipFolder::Source& source) {
  const std::size_t tail =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size, kEndBytes + 0xFFFF));
  if (tail < kEndBytes) NoEnd(source);
  std::vector<std::uint8_t> bytes(tail);
  const std::ptrdiff_t got = ReadAt(source.fd, source.size - tail, bytes.data(), tail);
  if (got < 0) {
    Refuse(source, std::string("the archive cannot be read (") + std::strerror(errno) + ")");
  }
  if (got != static_cast<std::ptrdiff_t>(tail)) Damaged(source, "it is shorter than it was");
  return bytes;
}

// Where the end record is in the tail: the last signature whose comment ends the file, else
// the last whose comment fits in it.
std::optional<std::size_t> FindEndRecord(const std::vector<std::uint8_t>& tail) {
  std::optional<std::size_t> loose;
  for (std::size_t p = tail.size() - kEndBytes + 1; p-- > 0;) {
    if (U32(&tail[p]) != kEndOfDirectory) continue;
    const std::size_t comment_end = p + kEndBytes + U16(&tail[p + 20]);
    if (comment_end == tail.size()) return p;
    if (!loose && comment_end <= tail.size()) loose = p;
  }
  return loose;
}

// Where the ZIP64 locator right before the end record at `end_at` points, or nothing when
// there is no locator.
std::optional<std::uint64_t> Zip64Locator(const ZipFolder::Source& source, std::uint64_t end_at) {
  std::uint8_t locator[kLocatorBytes];
  if (end_at < kLocatorBytes ||
      ReadAt(source.fd, end_at - kLocatorBytes, locator, kLocatorBytes) !=
          static_cast<std::ptrdiff_t>(kLocatorBytes) ||
      U32(locator) != kZip64Locator) {
    return std::nullopt;
  }
  return U64(locator + 8);
}

// Whether ZIP64's end record is at `at`, wholly before `before`; read into `record` when
// it is.
bool Zip64EndAt(const ZipFolder::Source& source, std::uint64_t at, std::uint64_t before,
                std::uint8_t (&record)[kZip64EndBytes]) {
  return at <= before && before - at >= kZip64EndBytes &&
         ReadAt(source.fd, at, record, kZip64EndBytes) ==
             static_cast<std::ptrdiff_t>(kZip64EndBytes) &&
         U32(record) == kZip64End;
}

// ZIP64's end record in place of the end record: where the locator points, else right
// before the locator (where it is when the archive has bytes in front of it).
void ReadZip64End(const ZipFolder::Source& source, std::uint64_t pointed, End& end) {
  const std::uint64_t before = end.at - kLocatorBytes;
  const std::uint64_t right_before = before - std::min<std::uint64_t>(before, kZip64EndBytes);
  std::uint8_t record[kZip64EndBytes];
  if (Zip64EndAt(source, pointed, before, record)) {
    end.at = pointed;
  } else if (Zip64EndAt(source, right_before, before, record)) {
    end.at = right_before;
  } else {
    Damaged(source, "its ZIP64 end record cannot be found");
  }
  end.zip64 = true;
  if (U32(record + 16) != 0 || U32(record + 20) != 0) RefuseSplit(source);
  end.entries = U64(record + 32);
  end.directory_bytes = U64(record + 40);
  end.directory_offset = U64(record + 48);
}

End ReadEnd(const ZipFolder::Source& source) {
  const std::vector<std::uint8_t> tail = ReadTail(source);
  const std::optional<std::size_t> found = FindEndRecord(tail);
  if (!found) NoEnd(source);
  const std::uint8_t* e = &tail[*found];
  End end;
  end.at = source.size - tail.size() + *found;
  end.entries = U16(e + 10);
  end.directory_bytes = U32(e + 12);
  end.directory_offset = U32(e + 16);
  // The ZIP64 locator right before it points to the ZIP64 end record, which counts in
  // place of the end record; without one, the end record's disks say whether the archive
  // is whole.
  if (const std::optional<std::uint64_t> pointed = Zip64Locator(source, end.at)) {
    ReadZip64End(source, *pointed, end);
  } else if (U16(e + 4) != 0 || U16(e + 6) != 0) {
    RefuseSplit(source);
  }
  return end;
}

// What the end says of the directory, against the caps and the file: checked before any
// record is read.
void CheckEnd(const ZipFolder::Source& source, const End& end) {
  if (end.entries > ZipLimits::kMembers) {
    Refuse(source, "the archive holds " + UnsignedCount(end.entries) + " members, more than the " +
                       UnsignedCount(ZipLimits::kMembers) + " rivex reads");
  }
  if (end.directory_bytes > ZipLimits::kDirectoryBytes) {
    Refuse(source, "the archive's directory of members takes " +
                       UnsignedCount(end.directory_bytes) + " bytes, more than the " +
                       UnsignedCount(ZipLimits::kDirectoryBytes) + " rivex reads");
  }
  if (end.directory_bytes > end.at || end.directory_offset > end.at - end.directory_bytes) {
    Damaged(source, "its directory of members does not fit in it");
  }
  if (end.entries * kCentralBytes > end.directory_bytes) {
    Damaged(source, "its directory of members is too short for the " + UnsignedCount(end.entries) +
                        " members it counts");
  }
}

// Where the directory begins, and what every offset is shifted by.
struct DirectoryPlace {
  std::uint64_t at = 0;
  std::uint64_t shift = 0;
};

// The directory ends where the end record begins; bytes before it that the offsets do not
// count (a program that unpacks the archive, in front of it) shift every offset. An archive
// whose directory stands where its offset says has no such bytes.
DirectoryPlace PlaceDirectory(const ZipFolder::Source& source, const End& end) {
  const std::uint64_t ending = end.at - end.directory_bytes;
  if (ending == end.directory_offset) return {ending, 0};
  std::uint8_t signature[4];
  if (ReadAt(source.fd, end.directory_offset, signature, 4) == 4 &&
      U32(signature) == kCentralHeader) {
    return {end.directory_offset, 0};
  }
  return {ending, ending - end.directory_offset};
}

// A record of the directory: its values, ZIP64's applied, and its name and Unicode path
// field as stored, good until the next record is read.
struct DirectoryRecord {
  std::uint16_t made_by = 0, flags = 0, method = 0;
  std::uint32_t crc = 0, external = 0;
  std::uint64_t compressed = 0, size = 0, offset = 0, disk = 0;
  std::string_view stored, unicode_field;
};

// ZIP64's extra field: the values that do not fit in the record, each only when the
// record's is full, in this order.
void TakeZip64Field(const std::uint8_t* field, std::size_t length, DirectoryRecord& r) {
  std::size_t k = 0;
  const auto take = [&](std::uint64_t& value, std::uint64_t full, std::size_t bytes) {
    if (value != full || k + bytes > length) return;
    value = bytes == 8 ? U64(field + k) : U32(field + k);
    k += bytes;
  };
  take(r.size, 0xFFFFFFFF, 8);
  take(r.compressed, 0xFFFFFFFF, 8);
  take(r.offset, 0xFFFFFFFF, 8);
  take(r.disk, 0xFFFF, 4);
}

// The extra fields the index reads: ZIP64's, and the Info-ZIP Unicode path.
void ReadExtraFields(const std::uint8_t* extra, std::size_t extra_size, DirectoryRecord& r) {
  for (std::size_t at = 0; at + 4 <= extra_size;) {
    const std::uint16_t id = U16(extra + at);
    const std::size_t length = U16(extra + at + 2);
    if (at + 4 + length > extra_size) break;
    const std::uint8_t* field = extra + at + 4;
    if (id == 0x0001) {
      TakeZip64Field(field, length, r);
    } else if (id == 0x7075) {
      r.unicode_field = std::string_view(reinterpret_cast<const char*>(field), length);
    }
    at += 4 + length;
  }
}

// The next record of the directory, read whole, and the stretch past it; `records` counts
// it, and no more than the cap are read.
DirectoryRecord ReadRecord(ZipFolder::Source& source, DirectoryStretch& stretch,
                           std::uint64_t& records) {
  const std::uint8_t* r = stretch.Peek(kCentralBytes);
  if (r == nullptr || U32(r) != kCentralHeader) {
    Damaged(source,
            "record " + UnsignedCount(records + 1) + " of its directory of members cannot be read");
  }
  const std::size_t name_size = U16(r + 28), extra_size = U16(r + 30), comment_size = U16(r + 32);
  const std::size_t record_size = kCentralBytes + name_size + extra_size + comment_size;
  r = stretch.Peek(record_size);
  if (r == nullptr) {
    Damaged(source, "record " + UnsignedCount(records + 1) +
                        " of its directory of members runs past its end");
  }
  if (++records > ZipLimits::kMembers) {
    Refuse(source, "the archive holds more than " + UnsignedCount(ZipLimits::kMembers) +
                       " members, more than rivex reads");
  }
  ++source.counts.directory_records;
  DirectoryRecord record;
  record.made_by = U16(r + 4);
  record.flags = U16(r + 8);
  record.method = U16(r + 10);
  record.crc = U32(r + 16);
  record.compressed = U32(r + 20);
  record.size = U32(r + 24);
  record.disk = U16(r + 34);
  record.external = U32(r + 38);
  record.offset = U32(r + 42);
  record.stored = std::string_view(reinterpret_cast<const char*>(r + kCentralBytes), name_size);
  ReadExtraFields(r + kCentralBytes + name_size, extra_size, record);
  stretch.Skip(record_size);
  return record;
}

// The name as stored, as UTF-8: as it is when the flag says it is UTF-8, else the Info-ZIP
// Unicode path field's when that field is for this very name, else code page 437.
void DecodeName(std::string_view stored, bool utf8, std::string_view unicode_field,
                std::string& out) {
  out.clear();
  if (utf8) {
    out.assign(stored);
    return;
  }
  if (unicode_field.size() >= 5 && unicode_field[0] == 1) {
    const auto* field = reinterpret_cast<const std::uint8_t*>(unicode_field.data());
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
    if (U32(field + 1) == crc) {
      out.assign(unicode_field.substr(5));
      return;
    }
  }
  const auto& glyphs = Cp437Utf8();
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += glyphs[byte];
    }
  }
}

EntryKind KindOf(std::uint16_t made_by, std::uint32_t external, bool slash) {
  if (slash) return EntryKind::kDirectory;
  const int host = made_by >> 8;
  if (host == 3 || host == 19) {  // Unix, OS X: the file's mode above the DOS attributes
    const std::uint32_t type = (external >> 16) & 0170000;
    if (type == 0040000) return EntryKind::kDirectory;
    if (type == 0100000) return EntryKind::kFile;
    if (type != 0) return EntryKind::kOther;  // a link, a device, a FIFO
  }
  return (external & 0x10) != 0 ? EntryKind::kDirectory : EntryKind::kFile;
}

Problem ProblemOf(std::uint16_t flags, std::uint16_t method, std::uint64_t size,
                  std::uint64_t compressed) {
  if ((flags & 0x0041) != 0 || method == 99) return Problem::kEncrypted;
  if (method != 0 && method != 8) return Problem::kMethod;
  if (size > ZipLimits::kMemberBytes) return Problem::kTooLarge;
  if (method == 0 && compressed != size) return Problem::kSizes;
  return Problem::kNone;
}

// Why a path is left out, or nothing when it is kept: its cleaned form is appended to
// `names` (and taken away again when it is left out).
enum class Out { kKept, kClimbs, kTooDeep, kTooLong, kNoName };
Out CleanPath(std::string_view text, bool directory, std::string& names) {
  const std::size_t start = names.size();
  std::size_t parts = 0;
  Out out = Out::kKept;
  while (!text.empty() && out == Out::kKept) {
    const std::size_t slash = text.find('/');
    const std::string_view part = text.substr(0, slash);
    text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      out = Out::kClimbs;
    } else if (++parts > ZipLimits::kPathDepth + 1) {
      out = Out::kTooDeep;
    } else if (names.size() - start + part.size() + 1 > ZipLimits::kPathBytes) {
      out = Out::kTooLong;
    } else {
      if (names.size() > start) names += '/';
      names.append(part);
    }
  }
  // The folders above a file, or that a folder is.
  const std::size_t folders = directory ? parts : parts - (parts > 0 ? 1 : 0);
  if (out == Out::kKept && folders > ZipLimits::kPathDepth) out = Out::kTooDeep;
  if (out == Out::kKept && parts == 0 && !directory) out = Out::kNoName;
  if (out != Out::kKept) names.resize(start);
  return out;
}

const char* WhyLeftOut(Out out) {
  switch (out) {
    case Out::kClimbs:
      return "a path that climbs out of the archive";
    case Out::kTooDeep:
      return "deeper than 64 folders";
    case Out::kTooLong:
      return "a path longer than 4,096 bytes";
    case Out::kNoName:
      return "no name";
    case Out::kKept:
      break;
  }
  return "";
}
static_assert(ZipLimits::kPathDepth == 64 && ZipLimits::kPathBytes == 4096,
              "WhyLeftOut tells the limits");

// Where the member of the `record`th record lies: wholly before the directory, which
// CheckPlaces makes sure of for every member at once.
Span SpanOf(const DirectoryRecord& r, std::uint64_t record, std::uint64_t file_size,
            std::uint64_t shift) {
  Span span;
  span.record = static_cast<std::uint32_t>(record);
  span.from = std::min(r.offset, file_size) + shift;
  span.to = r.offset > file_size || r.compressed > file_size
                ? UINT64_MAX
                : span.from + kLocalHeaderBytes + r.stored.size() + r.compressed;
  return span;
}

ZipFolder::Member MemberOf(const DirectoryRecord& r, std::uint64_t offset, EntryKind kind,
                           std::size_t path_at, std::size_t path_end) {
  ZipFolder::Member m;
  m.offset = offset;
  m.compressed = r.compressed;
  m.size = r.size;
  m.crc = r.crc;
  m.path_at = static_cast<std::uint32_t>(path_at);
  m.path_size = static_cast<std::uint16_t>(path_end - path_at);
  m.name_size = static_cast<std::uint16_t>(r.stored.size());
  m.method = r.method;
  m.flags = r.flags;
  m.kind = kind;
  m.problem = ProblemOf(r.flags, r.method, r.size, r.compressed);
  return m;
}

// The member of the record in the index under its cleaned path `text`, at `offset`, or
// counted among those left out (the first few named, with why); a folder's record whose
// path is the top level ("./") is neither. Its place among the index's members, or Span::kNotKept.
std::uint32_t Keep(const ZipFolder::Source& source, const DirectoryRecord& r,
                   const std::string& text, std::uint64_t offset, Index& index) {
  const bool slash = !text.empty() && text.back() == '/';
  const EntryKind kind = KindOf(r.made_by, r.external, slash);
  const std::size_t names_before = index.names.size();
  const Out out = CleanPath(text, kind == EntryKind::kDirectory, index.names);
  if (out != Out::kKept) {
    ++index.left_out_count;
    if (index.left_out.size() < kMostExamples) {
      index.left_out.push_back(Shortened(text) + " (" + WhyLeftOut(out) + ")");
    }
    return Span::kNotKept;
  }
  if (index.names.size() == names_before && kind == EntryKind::kDirectory) return Span::kNotKept;
  if (index.names.size() > ZipLimits::kNameBytes) {
    Refuse(source, "the names of the archive's members come to more than " +
                       UnsignedCount(ZipLimits::kNameBytes) + " bytes, more than rivex keeps");
  }
  index.members.push_back(MemberOf(r, offset, kind, names_before, index.names.size()));
  return static_cast<std::uint32_t>(index.members.size() - 1);
}

// Every record of the directory in its turn, into the index and the members' places; how
// many there are.
std::uint64_t ReadRecords(ZipFolder::Source& source, const End& end,
                          const DirectoryPlace& directory, Index& index, std::vector<Span>& spans) {
  DirectoryStretch stretch(source.fd, directory.at, directory.at + end.directory_bytes);
  std::string text;  // the name being read, as UTF-8
  std::uint64_t records = 0;
  while (!stretch.AtEnd()) {
    const DirectoryRecord r = ReadRecord(source, stretch, records);
    DecodeName(r.stored, (r.flags & 0x0800) != 0, r.unicode_field, text);
    if (r.disk != 0) RefuseSplit(source);
    Span span = SpanOf(r, records, source.size, directory.shift);
    span.member = Keep(source, r, text, span.from, index);
    spans.push_back(span);
  }
  return records;
}

// The records against the end's count of members, which in 16 bits is the count modulo
// 65,536.
void CheckCount(const ZipFolder::Source& source, const End& end, std::uint64_t records) {
  if (end.zip64 ? records != end.entries : records % 0x10000 != end.entries) {
    Damaged(source, "its directory holds " + UnsignedCount(records) +
                        " members where its end counts " + UnsignedCount(end.entries));
  }
}

// A member in a message: its path, or its record when it was left out of the index.
std::string NameOf(const Index& index, const Span& s) {
  return s.member == Span::kNotKept ? "member " + Count(s.record) + " of the directory"
                                    : Shortened(index.PathOf(index.members[s.member]));
}

// A member that reaches past where the member after it (`after`, none when it is the last)
// or the directory begins: outside the members when it begins past the directory, else a
// zip bomb's.
[[noreturn]] void RefuseOverlap(const ZipFolder::Source& source, const Index& index,
                                const Span& span, const Span* after, std::uint64_t directory) {
  if (span.from >= directory) {
    Damaged(source, NameOf(index, span) + " lies outside the archive's members");
  }
  Refuse(source,
         "the archive is refused: invalid zip file with overlapped components "
         "(possible zip bomb): " +
             NameOf(index, span) +
             (after == nullptr || after->from >= directory
                  ? " runs into the archive's directory of members"
                  : " and " + NameOf(index, *after) + " share bytes"));
}

// No two members share bytes, and none reaches into the directory, as unzip has it: a zip
// bomb makes many members of one stretch of data. Each member may read up to the next
// one's header, which becomes its limit.
void CheckPlaces(const ZipFolder::Source& source, std::uint64_t directory, Index& index,
                 std::vector<Span>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.from < b.from; });
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span* after = i + 1 == spans.size() ? nullptr : &spans[i + 1];
    const std::uint64_t next = after == nullptr ? directory : after->from;
    if (spans[i].to > next) RefuseOverlap(source, index, spans[i], after, directory);
    if (spans[i].member != Span::kNotKept) index.members[spans[i].member].limit = next;
  }
}

}  // namespace

// The end of the directory and what it says, each record in its turn, the count of them,
// then the members' places against one another.
Index ReadIndex(ZipFolder::Source& source) {
  const End end = ReadEnd(source);
  CheckEnd(source, end);
  const DirectoryPlace directory = PlaceDirectory(source, end);
  Index index;
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(end.entries));
  index.members.reserve(static_cast<std::size_t>(end.entries));
  const std::uint64_t records = ReadRecords(source, end, directory, index, spans);
  CheckCount(source, end, records);
  CheckPlaces(source, directory.at, index, spans);
  source.counts.name_bytes = index.names.size();
  return index;
}

}  // namespace zip
}  // namespace rivex

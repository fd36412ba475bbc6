// Archives whose directory of members, or its end, says what cannot be: each is refused
// before the program starts, in its own words, and where two things are wrong the one
// checked first is the one told. Archives that only look odd (a comment that holds an end
// record, bytes after the end or between the directory and its end, a ZIP64 end record the
// locator does not point to) open with the members they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "archive/open_error.h"
#include "archive/raw_zip.h"
#include "hosts/archive/zip_folder.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::OpenError;
using testing::Put16;
using testing::Put32;
using testing::Put64;
using testing::RawZip;
using testing::TempDir;

const std::string kIssue = "%ISSUE_ID The first one%\r\nSTART 1;\r\nHello.\r\nEND 1;\r\n";
const std::string kContents = "Only one\r\n";

// Writes `value` over the `count` little-endian bytes at `at`.
void Poke(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
}

// An archive of ZYRAN.001 and ZYRAN_C.001, with the places of its parts to spoil. With
// ZIP64 its end has ZIP64's end record (56 bytes) and locator (20) before the end record.
struct Parts {
  explicit Parts(bool zip64) {
    zip.Add("ZYRAN.001", kIssue);
    zip.Add("ZYRAN_C.001", kContents);
    bytes = zip.Finish(zip64);
    directory = zip.bytes.size();
    second_record = directory + 46 + 9;
    end = bytes.size() - 22;
    locator = end - 20;
    zip64_end = locator - 56;
  }
  RawZip zip;
  std::string bytes;
  std::size_t directory, second_record, end, locator, zip64_end;
};

// What opening an archive ends with: the message, or "" and the count of its entries.
struct Opened {
  std::string message;
  std::size_t entries = 0;
};
Opened Open(const std::string& bytes) {
  std::ofstream("A.ZIP", std::ios::binary) << bytes;
  Opened opened;
  opened.message = OpenError("A.ZIP");
  if (opened.message.empty()) opened.entries = ZipFolder("A.ZIP").List()->size();
  return opened;
}

const std::string kSplit =
    "A.ZIP: the archive is one part of a split archive, which rivex cannot read";
std::string Damaged(const std::string& detail) {
  return "A.ZIP: the archive is damaged or truncated (" + detail + ")";
}

struct Case {
  const char* what;
  bool zip64;
  std::function<void(Parts&)> spoil;
  std::string message;  // "" when it opens
  std::size_t entries = 0;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  Parts parts(c.zip64);
  c.spoil(parts);
  const Opened opened = Open(parts.bytes);
  EXPECT_EQ(opened.message, c.message);
  EXPECT_EQ(opened.entries, c.entries);
}

// The end record is the last of the file whose comment ends the file, else the last whose
// comment fits in it; none at all, and the file's first bytes tell whether it was an archive.
TEST(ZipEnd, TheEndRecordIsTheLastThatFitsAndWithoutOneTheFileIsTold) {
  const std::string fake_end = "PK\x05\x06" + std::string(18, '\0');  // no members
  const Case cases[] = {
      {"a good archive", false, [](Parts&) {}, "", 2},
      {"a comment holding an end record that does not end the file", false,
       [&](Parts& p) {
         p.bytes += fake_end + "xx";
         Poke(p.bytes, p.end + 20, 24, 2);
       },
       "", 2},
      {"bytes after the end", false, [](Parts& p) { p.bytes += "trailing bytes"; }, "", 2},
      {"bytes after the end holding an end record", false,
       [&](Parts& p) { p.bytes += "ab" + fake_end + "cd"; }, "", 0},
      {"a comment longer than the file holds", false,
       [](Parts& p) { Poke(p.bytes, p.end + 20, 5, 2); },
       Damaged("its directory of members at the end cannot be read")},
      {"no end record", false, [](Parts& p) { p.bytes.resize(p.end); },
       Damaged("its directory of members at the end cannot be read")},
      {"shorter than an end record, an archive's first bytes", false,
       [](Parts& p) { p.bytes.resize(21); },
       Damaged("its directory of members at the end cannot be read")},
      {"shorter than an end record, other bytes", false,
       [](Parts& p) { p.bytes = "PK\x05\x06 short"; }, "A.ZIP: neither a folder nor a ZIP archive"},
      {"22 bytes of no archive", false, [](Parts& p) { p.bytes = std::string(22, 'x'); },
       "A.ZIP: neither a folder nor a ZIP archive"},
  };
  for (const Case& c : cases) Check(c);
}

// An end record of another disk, or a ZIP64 one, is one part of a split archive; a ZIP64
// end record is found where the locator points or right before the locator.
TEST(ZipEnd, SplitArchivesAreRefusedAndTheZip64EndIsFoundBeforeItsLocator) {
  const Case cases[] = {
      {"the end's disk", false, [](Parts& p) { Poke(p.bytes, p.end + 4, 1, 2); }, kSplit},
      {"the end's directory's disk", false, [](Parts& p) { Poke(p.bytes, p.end + 6, 1, 2); },
       kSplit},
      {"ZIP64: a good archive", true, [](Parts&) {}, "", 2},
      {"ZIP64: the old end's disks 0xFFFF", true,
       [](Parts& p) {
         Poke(p.bytes, p.end + 4, 0xFFFF, 2);
         Poke(p.bytes, p.end + 6, 0xFFFF, 2);
       },
       "", 2},
      {"ZIP64: the locator points elsewhere", true,
       [](Parts& p) { Poke(p.bytes, p.locator + 8, 7, 8); }, "", 2},
      {"ZIP64: the locator points past itself", true,
       [](Parts& p) { Poke(p.bytes, p.locator + 8, p.locator, 8); }, "", 2},
      {"ZIP64: bytes in front, the locator not counting them", true,
       [](Parts& p) { p.bytes = std::string(100, 'M') + p.bytes; }, "", 2},
      {"ZIP64: no end record where the locator points or before it", true,
       [](Parts& p) { Poke(p.bytes, p.zip64_end, 0, 4); },
       Damaged("its ZIP64 end record cannot be found")},
      {"ZIP64: no end record, and the old end's disk", true,
       [](Parts& p) {
         Poke(p.bytes, p.zip64_end, 0, 4);
         Poke(p.bytes, p.end + 4, 1, 2);
       },
       Damaged("its ZIP64 end record cannot be found")},
      {"ZIP64: the end record's disk", true,
       [](Parts& p) { Poke(p.bytes, p.zip64_end + 16, 1, 4); }, kSplit},
      {"ZIP64: the end record's directory's disk", true,
       [](Parts& p) { Poke(p.bytes, p.zip64_end + 20, 1, 4); }, kSplit},
      {"ZIP64: the end record's disk and a cap", true,
       [](Parts& p) {
         Poke(p.bytes, p.zip64_end + 16, 1, 4);
         Poke(p.bytes, p.zip64_end + 32, 600'000, 8);
       },
       kSplit},
  };
  for (const Case& c : cases) Check(c);
}

// What the end says of the directory is checked before a record is read: the caps, that
// the directory fits before the end, that it is long enough for the members it counts.
TEST(ZipDirectory, TheEndsCountsAreCheckedBeforeARecordIsRead) {
  const Case cases[] = {
      {"more members and a larger directory than the caps", true,
       [](Parts& p) {
         Poke(p.bytes, p.zip64_end + 32, 600'000, 8);
         Poke(p.bytes, p.zip64_end + 40, 100'000'000, 8);
       },
       "A.ZIP: the archive holds 600,000 members, more than the 500,000 rivex reads"},
      {"a count of members past the largest signed number, said as it stands", true,
       [](Parts& p) { Poke(p.bytes, p.zip64_end + 32, 0xFF00'0000'0000'0002, 8); },
       "A.ZIP: the archive holds 18,374,686,479,671,623,682 members, more than the 500,000 "
       "rivex reads"},
      {"a larger directory than the cap, one that does not fit", true,
       [](Parts& p) { Poke(p.bytes, p.zip64_end + 40, 100'000'000, 8); },
       "A.ZIP: the archive's directory of members takes 100,000,000 bytes, more than the "
       "67,108,864 rivex reads"},
      {"a directory larger than the bytes before the end", false,
       [](Parts& p) { Poke(p.bytes, p.end + 12, p.end + 1, 4); },
       Damaged("its directory of members does not fit in it")},
      {"a directory's offset past the end", false,
       [](Parts& p) { Poke(p.bytes, p.end + 16, p.end, 4); },
       Damaged("its directory of members does not fit in it")},
      {"a directory too short for its members, and its offset past the end", false,
       [](Parts& p) {
         Poke(p.bytes, p.end + 10, 3, 2);
         Poke(p.bytes, p.end + 16, p.end, 4);
       },
       Damaged("its directory of members does not fit in it")},
      {"a directory too short for the members it counts", false,
       [](Parts& p) { Poke(p.bytes, p.end + 10, 3, 2); },
       Damaged("its directory of members is too short for the 3 members it counts")},
      {"bytes between the directory and the end: read where its offset says", false,
       [](Parts& p) { p.bytes.insert(p.end, "0123456789"); }, "", 2},
      {"bytes in front and between the directory and the end", false,
       [](Parts& p) {
         p.bytes.insert(p.end, "0123456789");
         p.bytes = std::string(100, 'M') + p.bytes;
       },
       Damaged("record 1 of its directory of members cannot be read")},
  };
  for (const Case& c : cases) Check(c);
}

// Each record in its turn: its signature, its length, its disk; then the count of them
// against the end's, then the members' places against one another.
TEST(ZipDirectory, EachRecordIsCheckedInTurnThenTheCountThenThePlaces) {
  const Case cases[] = {
      {"a record's signature", false, [](Parts& p) { Poke(p.bytes, p.second_record, 0, 4); },
       Damaged("record 2 of its directory of members cannot be read")},
      {"a record that runs past the directory's end", false,
       [](Parts& p) { Poke(p.bytes, p.second_record + 28, 200, 2); },
       Damaged("record 2 of its directory of members runs past its end")},
      {"a record's signature, and its length", false,
       [](Parts& p) {
         Poke(p.bytes, p.second_record, 0, 4);
         Poke(p.bytes, p.second_record + 28, 200, 2);
       },
       Damaged("record 2 of its directory of members cannot be read")},
      {"a record of another disk", false,
       [](Parts& p) { Poke(p.bytes, p.second_record + 34, 1, 2); }, kSplit},
      {"a record of another disk, and the next runs past the end", false,
       [](Parts& p) {
         Poke(p.bytes, p.directory + 34, 1, 2);
         Poke(p.bytes, p.second_record + 28, 200, 2);
       },
       kSplit},
      {"a record of another disk, and the end counts another number", false,
       [](Parts& p) {
         Poke(p.bytes, p.second_record + 34, 1, 2);
         Poke(p.bytes, p.end + 10, 1, 2);
       },
       kSplit},
      {"the end counts fewer", false, [](Parts& p) { Poke(p.bytes, p.end + 10, 1, 2); },
       Damaged("its directory holds 2 members where its end counts 1")},
      {"ZIP64: the end counts fewer", true, [](Parts& p) { Poke(p.bytes, p.zip64_end + 32, 1, 8); },
       Damaged("its directory holds 2 members where its end counts 1")},
      {"the end counts fewer, and the members share bytes", false,
       [](Parts& p) {
         Poke(p.bytes, p.end + 10, 1, 2);
         Poke(p.bytes, p.second_record + 42, 1, 4);
       },
       Damaged("its directory holds 2 members where its end counts 1")},
      {"a member at the directory", false,
       [](Parts& p) { Poke(p.bytes, p.directory + 42, p.directory, 4); },
       Damaged("ZYRAN.001 lies outside the archive's members")},
      {"a member past the file's end", false,
       [](Parts& p) { Poke(p.bytes, p.directory + 42, 0x7FFFFFFF, 4); },
       Damaged("ZYRAN.001 lies outside the archive's members")},
      {"a member at the directory, and one before it that runs into it", false,
       [](Parts& p) {
         Poke(p.bytes, p.directory + 42, p.directory, 4);
         Poke(p.bytes, p.second_record + 42, p.directory - 10, 4);
       },
       "A.ZIP: the archive is refused: invalid zip file with overlapped components (possible "
       "zip bomb): ZYRAN_C.001 runs into the archive's directory of members"},
  };
  for (const Case& c : cases) Check(c);
}

// A member left out of the index is named by its place in the directory when its bytes
// are another's.
TEST(ZipDirectory, AMemberLeftOutIsNamedByItsRecordWhenItSharesBytes) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  RawZip::Record out = zip.records[0];
  out.name = "../ZYRAN.001";
  out.offset += 1;
  zip.records.push_back(out);
  EXPECT_EQ(Open(zip.Finish()).message,
            "A.ZIP: the archive is refused: invalid zip file with overlapped components "
            "(possible zip bomb): ZYRAN.001 and member 2 of the directory share bytes");
}

// A ZIP64 field holds the values the record has no room for, and only those, in the order
// size, packed size, offset, disk.
TEST(ZipDirectory, AZip64FieldHoldsOnlyTheValuesTheRecordHasNoRoomFor) {
  struct Zip64Case {
    const char* what;
    bool size, compressed, offset, disk;  // the record's value is in the field
  };
  const Zip64Case cases[] = {
      {"the size", true, false, false, false},
      {"the packed size", false, true, false, false},
      {"the offset", false, false, true, false},
      {"the disk", false, false, false, true},
      {"the packed size and the disk", false, true, false, true},
      {"all four", true, true, true, true},
  };
  for (const Zip64Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RawZip zip;
    zip.Add("ZYRAN.001", kIssue);
    RawZip::Record& r = zip.Add("ZYRAN_C.001", kContents);
    std::string field;
    if (c.size) Put64(field, r.size);
    if (c.compressed) Put64(field, r.compressed);
    if (c.offset) Put64(field, r.offset);
    if (c.disk) Put32(field, 0);
    Put16(r.central_extra, 0x0001);
    Put16(r.central_extra, field.size());
    r.central_extra += field;
    // The record has 0xFFFFFFFF for the values in the field (0xFFFF for its disk).
    if (c.size) r.size = 0xFFFFFFFF;
    if (c.compressed) r.compressed = 0xFFFFFFFF;
    if (c.offset) r.offset = 0xFFFFFFFF;
    std::string bytes = zip.Finish();
    if (c.disk) Poke(bytes, zip.bytes.size() + 46 + 9 + 34, 0xFFFF, 2);
    std::ofstream("A.ZIP", std::ios::binary) << bytes;
    ZipFolder folder("A.ZIP");
    DosFolder::Opened opened = folder.Open("ZYRAN_C.001");
    ASSERT_NE(opened.reader, nullptr) << opened.error;
    std::uint8_t read[64];
    const std::ptrdiff_t n = opened.reader->Read(read, sizeof read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), n > 0 ? n : 0), kContents);
    EXPECT_EQ(opened.reader->Read(read, sizeof read), 0);
  }
  // The disk 0xFFFF with no field for it is a disk of its own.
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  std::string bytes = zip.Finish();
  Poke(bytes, zip.bytes.size() + 34, 0xFFFF, 2);
  EXPECT_EQ(Open(bytes).message, kSplit);
}

// A record, 46 bytes and a name, of an empty stored file at offset 0.
void BareRecord(std::string& out, const std::string& name) {
  Put32(out, 0x02014B50);
  Put16(out, 0x031E);
  Put16(out, 20);
  out.append(12, '\0');  // flags, method, time, CRC-32
  out.append(8, '\0');   // sizes
  Put16(out, name.size());
  out.append(8, '\0');  // extra, comment, disk, internal attributes
  Put32(out, 0100644u << 16);
  Put32(out, 0);
  out += name;
}
// The end record of a directory from offset 0 of `size` bytes, counting `entries`.
void BareEnd(std::string& out, std::uint64_t entries, std::uint64_t size) {
  Put32(out, 0x06054B50);
  Put32(out, 0);
  Put16(out, entries & 0xFFFF);
  Put16(out, entries & 0xFFFF);
  Put32(out, size);
  Put32(out, 0);
  Put16(out, 0);
}

// The caps on what the records hold, found as they are read: more records than the cap
// however few the end counts, and names that come to more than the index keeps (both
// before the members' places, which here are all one).
TEST(ZipDirectory, RecordsAndNamesPastTheCapsAreRefusedAsTheyAreRead) {
  TempDir dir;
  std::string bytes;
  const std::uint64_t records = ZipLimits::kMembers + 1;
  for (std::uint64_t k = 0; k < records; ++k) BareRecord(bytes, "");
  BareEnd(bytes, records, bytes.size());
  EXPECT_EQ(Open(bytes).message,
            "A.ZIP: the archive holds more than 500,000 members, more than rivex reads");

  bytes.clear();
  const std::string name(4095, 'n');  // the longest path kept
  const std::uint64_t names = ZipLimits::kNameBytes / name.size() + 1;
  for (std::uint64_t k = 0; k < names; ++k) BareRecord(bytes, name);
  BareEnd(bytes, names, bytes.size());
  EXPECT_EQ(Open(bytes).message,
            "A.ZIP: the names of the archive's members come to more than 16,777,216 bytes, "
            "more than rivex keeps");
  // One name fewer is kept, and the place they share (the directory's own) is what is refused.
  bytes.clear();
  for (std::uint64_t k = 0; k + 1 < names; ++k) BareRecord(bytes, name);
  BareEnd(bytes, names - 1, bytes.size());
  EXPECT_EQ(Open(bytes).message,
            Damaged(std::string(60, 'n') + "... lies outside the archive's members"));
}

// The end's count of members in its 16 bits is the directory's count of records modulo
// 65,536.
TEST(ZipDirectory, TheEndsSixteenBitCountIsTheRecordsModulo65536) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  for (int k = 0; k < 0x10000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "E%06d", k);
    zip.Add(name, "", 0);
  }
  EXPECT_EQ(Open(zip.Finish(false, 1)).entries, 0x10001u);
  EXPECT_EQ(Open(zip.Finish(false, 2)).message,
            Damaged("its directory holds 65,537 members where its end counts 2"));
}

}  // namespace
}  // namespace rivex

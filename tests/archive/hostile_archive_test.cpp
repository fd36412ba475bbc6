// Archives from anywhere: zip bombs of members that share their data, members that declare
// more than they may or give more than they declare, wrong checksums, paths of thousands of
// folders, names in code page 437 and in UTF-8, encrypted members and unknown methods beside
// good issues, hundreds of thousands of members and thousands of folders of issues. Each has
// a clear outcome, and what it costs is bounded by counts the folder keeps: records read,
// bytes inflated, members' headers read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/open_error.h"
#include "archive/raw_zip.h"
#include "core/program.h"
#include "e2e/program_run.h"
#include "hosts/archive/zip_folder.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::OpenError;
using testing::RawZip;
using testing::TempDir;

const std::string kIssue = "%ISSUE_ID The first one%\r\nSTART 1;\r\nHello.\r\nEND 1;\r\n";
const std::string kContents = "Only one\r\n";

// A member read to its end through the folder: its bytes, or the DOS error it ended with.
struct Read {
  std::string bytes;
  int error = 0;  // from opening, or 100 from a read that failed
};
Read ReadMember(ZipFolder& folder, const std::string& name, std::size_t stretch = 4096) {
  Read read;
  DosFolder::Opened opened = folder.Open(name);
  if (!opened.reader) {
    read.error = opened.error;
    return read;
  }
  std::vector<std::uint8_t> buffer(stretch);
  for (;;) {
    const std::ptrdiff_t n = opened.reader->Read(buffer.data(), buffer.size());
    if (n < 0) {
      read.error = dos_error::kDiskRead;
      break;
    }
    if (n == 0) break;
    read.bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  return read;
}

std::string AllNotes(const ZipFolder& folder) {
  std::string all;
  for (const std::string& note : folder.Notes()) all += note + "\n";
  return all;
}

// The whole program over the archive, to the issue menu: the exit code when it ends before
// it, else nothing, with the menu's first issue row; and the archive's notes and counts at
// the end.
struct MenuRun {
  std::optional<int> code;
  std::string first_row;
  std::vector<std::string> notes;
  ZipFolder::Counts counts;
};
MenuRun RunToMenu(std::unique_ptr<ZipFolder> folder) {
  const ZipFolder& archive = *folder;
  testing::KeyScreenHost host;
  Machine machine(host, {}, std::move(folder));
  Program program(machine);
  MenuRun run;
  try {
    run.code = program.Run();
  } catch (const ScriptEnded&) {
    if (!host.screens.empty()) run.first_row = testing::RowTrimmed(host.screens[0], 8);
  }
  run.notes = archive.Notes();
  run.counts = archive.counts();
  return run;
}

// One stretch of deflated data, a gigabyte of zeros in little over a megabyte in a real
// bomb, a megabyte here, that every member of the archive points to.
TEST(ZipBomb, MembersThatShareTheirDataRefuseTheArchive) {
  TempDir dir;
  const testing::Deflated zeros = testing::DeflatedZeros(1 << 20);
  RawZip zip;
  RawZip::Record r;
  r.name = "ZYRAN.001";
  r.crc = zeros.crc;
  r.size = zeros.size;
  r.compressed = zeros.data.size();
  zip.Local(r, zeros.data);
  for (const char* name : {"ZYRAN.001", "ZYRAN.002", "ZYRAN_C.001", "ZYRAN_C.002"}) {
    r.name = name;
    zip.records.push_back(r);  // every record at the one local header
  }
  zip.Write("BOMB.ZIP");
  const std::string message = OpenError("BOMB.ZIP");
  EXPECT_EQ(message.rfind("BOMB.ZIP: the archive is refused: invalid zip file with overlapped "
                          "components (possible zip bomb): ",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find("share bytes"), std::string::npos) << message;

  // Members one after another, each quoting the next ones' headers before the shared data.
  std::ofstream("QUOTED.ZIP", std::ios::binary)
      << testing::OverlappingBomb({"ZYRAN.001", "ZYRAN.002", "ZYRAN.003", "ZYRAN_C.001"}, 1 << 20);
  EXPECT_NE(OpenError("QUOTED.ZIP")
                .find("overlapped components (possible zip bomb): ZYRAN.001 and ZYRAN.002 share "
                      "bytes"),
            std::string::npos)
      << OpenError("QUOTED.ZIP");
}

// Members one after another whose data runs into the next one's header, as the bombs that
// quote the next header in each member's data are made.
TEST(ZipBomb, AMemberThatRunsIntoTheNextOrIntoTheDirectoryRefusesTheArchive) {
  for (const bool into_directory : {false, true}) {
    SCOPED_TRACE(into_directory ? "into the directory" : "into the next member");
    TempDir dir;
    RawZip zip;
    zip.Add("ZYRAN.001", kIssue);
    zip.Add("ZYRAN_C.001", kContents);
    zip.records[into_directory ? 1 : 0].compressed += 10;
    zip.Write("BOMB.ZIP");
    const std::string message = OpenError("BOMB.ZIP");
    EXPECT_NE(message.find("overlapped components (possible zip bomb)"), std::string::npos)
        << message;
    EXPECT_NE(message.find(into_directory ? "ZYRAN_C.001 runs into the archive's directory"
                                          : "ZYRAN.001 and ZYRAN_C.001 share bytes"),
              std::string::npos)
        << message;
  }
}

// A local extra field that the directory does not know of makes a member's data reach into
// the next member's header: that is found when the member is opened, which then fails as a
// disk read does, having inflated nothing.
TEST(ZipBomb, ALocalHeaderThatReachesIntoTheNextMemberFailsWhenOpened) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN_C.001", kContents);
  zip.Add("ZYRAN.001", kIssue);
  // The first member's header again, now with 40 bytes of extra field before its data, in
  // the place it had: its data reaches 40 bytes into the next member's header.
  const std::size_t next = zip.records[1].offset;
  std::string header = zip.bytes.substr(0, 30 + zip.records[0].name.size());
  header[28] = 40;  // the local extra field's length
  const std::string moved = header + std::string(40, '\0') + testing::Deflate(kContents);
  zip.bytes = moved.substr(0, next) + zip.bytes.substr(next);
  zip.Write("ISSUES.ZIP");
  ZipFolder folder("ISSUES.ZIP");
  const Read read = ReadMember(folder, "ZYRAN_C.001");
  EXPECT_EQ(read.error, dos_error::kDiskRead);
  EXPECT_EQ(folder.counts().bytes_inflated, 0u);
  EXPECT_NE(AllNotes(folder).find("ZYRAN_C.001 cannot be read: it overlaps the member after it"),
            std::string::npos)
      << AllNotes(folder);
}

// A ZIP64 member that declares 4 GiB (its data a little deflate stream): the archive opens
// having inflated nothing, the member fails when it is opened, and the rest reads.
TEST(ZipCaps, AMemberThatDeclaresMoreThanTheCapFailsWhenOpened) {
  TempDir dir;
  const testing::Deflated zeros = testing::DeflatedZeros(1 << 20);
  RawZip zip;
  RawZip::Record big;
  big.name = "ZYRAN.001";
  big.zip64 = true;
  big.size = std::uint64_t{4} << 30;
  big.crc = zeros.crc;
  big.compressed = zeros.data.size();
  zip.Local(big, zeros.data);
  zip.records.push_back(big);
  zip.Add("ZYRAN.002", kIssue);
  zip.Add("ZYRAN_C.002", kContents);
  zip.Write("BIG.ZIP", true);

  ZipFolder folder("BIG.ZIP");
  EXPECT_EQ(folder.counts().bytes_inflated, 0u);
  EXPECT_EQ(folder.counts().data_bytes, 0u);
  EXPECT_EQ(ReadMember(folder, "ZYRAN.001").error, dos_error::kDiskRead);
  EXPECT_EQ(folder.counts().bytes_inflated, 0u);
  EXPECT_NE(AllNotes(folder).find("BIG.ZIP: ZYRAN.001 cannot be read: it says it holds "
                                  "4,294,967,296 bytes, more than the 67,108,864 rivex reads"),
            std::string::npos)
      << AllNotes(folder);
  EXPECT_EQ(ReadMember(folder, "ZYRAN.002").bytes, kIssue);

  // The program ends on it with the report of a failed read, the first issue it opens.
  EXPECT_EQ(RunToMenu(std::make_unique<ZipFolder>("BIG.ZIP")).code, dos_error::kDiskRead);
}

// A member that gives more bytes than it declares ends in a read error one byte past what
// it declared; so does one that declares the cap and holds more; one that gives fewer, or
// bytes of another checksum, ends in a read error at its end.
TEST(ZipCaps, AMemberThatGivesOtherBytesThanItDeclaresFailsAsADiskReadDoes) {
  struct Case {
    const char* what;
    std::uint64_t actual;    // zero bytes in its data
    std::uint64_t declared;  // its size as the directory gives it
    std::uint32_t crc_change;
    const char* why;
  };
  const Case cases[] = {
      {"larger than declared", 1 << 20, 1000, 0, "it holds more bytes than it says"},
      {"larger than the cap", ZipLimits::kMemberBytes + (1 << 20), ZipLimits::kMemberBytes, 0,
       "it holds more bytes than it says"},
      {"smaller than declared", 1000, 2000, 0, "it holds fewer bytes than it says"},
      {"a wrong checksum", 5000, 5000, 1, "its bytes do not match its checksum (CRC-32)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const testing::Deflated zeros = testing::DeflatedZeros(c.actual);
    RawZip zip;
    RawZip::Record r;
    r.name = "ZYRAN.001";
    r.size = c.declared;
    r.crc = zeros.crc ^ c.crc_change;
    r.compressed = zeros.data.size();
    zip.Local(r, zeros.data);
    zip.records.push_back(r);
    zip.Write("ISSUES.ZIP");
    ZipFolder folder("ISSUES.ZIP");
    const Read read = ReadMember(folder, "ZYRAN.001", 64 * 1024);
    EXPECT_EQ(read.error, dos_error::kDiskRead);
    EXPECT_LE(read.bytes.size(), std::min(c.actual, c.declared));
    // Never inflated past the byte that shows it holds more than it declares.
    EXPECT_LE(folder.counts().bytes_inflated, std::min(c.actual, c.declared + 1));
    EXPECT_NE(AllNotes(folder).find("ZYRAN.001 cannot be read: " + std::string(c.why)),
              std::string::npos)
        << AllNotes(folder);
  }
  // Stored: a wrong checksum, found at the end.
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue, 0).crc ^= 1;
  zip.Write("ISSUES.ZIP");
  ZipFolder folder("ISSUES.ZIP");
  const Read read = ReadMember(folder, "ZYRAN.001");
  EXPECT_EQ(read.bytes, kIssue);
  EXPECT_EQ(read.error, dos_error::kDiskRead);
}

// Only what is read is inflated: opening inflates nothing, and the first line of a long
// member costs one stretch of the file buffer, inflated from one stretch of the file.
TEST(ZipCaps, OpeningInflatesNothingAndAMemberOnlyAsFarAsItIsRead) {
  TempDir dir;
  std::string text;
  for (int k = 0; text.size() < 2'000'000; ++k) text += "line " + std::to_string(k * 7919) + "\r\n";
  RawZip zip;
  zip.Add("ZYRAN.001", "%ISSUE_ID Long%\r\n" + text);
  zip.Add("ZYRAN_C.001", kContents);
  zip.Write("ISSUES.ZIP");
  auto folder = std::make_unique<ZipFolder>("ISSUES.ZIP");
  ZipFolder& archive = *folder;
  EXPECT_EQ(archive.counts().directory_records, 2u);
  EXPECT_EQ(archive.counts().local_headers, 0u);
  EXPECT_EQ(archive.counts().bytes_inflated, 0u);
  EXPECT_EQ(archive.counts().data_bytes, 0u);
  HeadlessHost host;
  Machine m(host, {}, std::move(folder));
  TextFile f;
  m.dos.OpenRead(f, "ZYRAN.001");
  EXPECT_EQ(m.dos.ReadLine<80>(f), "%ISSUE_ID Long%");
  EXPECT_EQ(archive.counts().local_headers, 1u);
  EXPECT_LE(archive.counts().bytes_inflated, 4096u);
  EXPECT_LE(archive.counts().data_bytes, 32u * 1024);  // one stretch of the member reader
  m.dos.Close(f);
}

// Paths of 32,000 folders: left out, told about in a few words, and never kept; paths at the
// depth cap are kept and read.
TEST(ZipPaths, MembersDeeperThanTheCapAreLeftOutAndToldAbout) {
  TempDir dir;
  RawZip zip;
  std::string deep_folders;
  for (int k = 0; k < 31'999; ++k) deep_folders += "b/";
  for (int k = 0; k < 8; ++k) zip.Add("d" + std::to_string(k) + "/" + deep_folders + "x", "deep");
  std::string at_cap;  // 64 folders
  for (std::size_t k = 0; k < ZipLimits::kPathDepth; ++k) at_cap += "f/";
  zip.Add(at_cap + "ZYRAN.001", kIssue);
  zip.Add(at_cap + "ZYRAN_C.001", kContents);
  zip.Add(at_cap + "f/ZYRAN.002", kIssue);                 // 65 folders
  zip.Add(std::string(5000, 'n') + "/ZYRAN.003", kIssue);  // longer than 4,096 bytes
  zip.Add("../ZYRAN.004", kIssue);                         // out of the archive
  zip.Write("DEEP.ZIP");

  ZipFolder folder("DEEP.ZIP");
  // The one folder that holds issues, at the cap, is the one DOS sees.
  EXPECT_EQ(folder.folder(), at_cap.substr(0, at_cap.size() - 1));
  EXPECT_EQ(ReadMember(folder, "ZYRAN.001").bytes, kIssue);
  // Only the names kept are held: the two at the cap, not a folder of the deep ones.
  EXPECT_EQ(folder.counts().name_bytes, 2 * (at_cap.size() + 9) + 2);
  EXPECT_EQ(folder.counts().directory_records, 13u);
  const std::vector<std::string> notes = folder.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("DEEP.ZIP: 11 members are left out, as rivex cannot take their "
                           "paths: d0/b/b/",
                           0),
            0u)
      << notes[0];
  EXPECT_NE(notes[0].find("(deeper than 64 folders)"), std::string::npos);
  EXPECT_NE(notes[0].find("and 3 more"), std::string::npos);
  EXPECT_LT(notes[0].size(), 1000u);
}

TEST(ZipPaths, TheLongerPathsAndTheOneOutOfTheArchiveAreToldAbout) {
  TempDir dir;
  RawZip zip;
  zip.Add(std::string(5000, 'n') + "/ZYRAN.003", kIssue);
  zip.Add("../ZYRAN.004", kIssue);
  zip.Add("ZYRAN.001", kIssue);
  zip.Write("A.ZIP");
  ZipFolder folder("A.ZIP");
  const std::string notes = AllNotes(folder);
  EXPECT_NE(notes.find("A.ZIP: 2 members are left out"), std::string::npos) << notes;
  EXPECT_NE(notes.find("(a path longer than 4,096 bytes)"), std::string::npos) << notes;
  EXPECT_NE(notes.find("../ZYRAN.004 (a path that climbs out of the archive)"), std::string::npos)
      << notes;
}

// A folder's name in code page 437 (as DOS archivers stored it), flagged as UTF-8, or in
// the Info-ZIP Unicode path field: each is the UTF-8 name, and it holds the issues.
TEST(ZipNames, CodePage437AndUtf8NamesAreReadAsUtf8) {
  const std::string utf8 =
      "Zyran ann\xc3\xa9"
      "e 1995";
  struct Case {
    const char* what;
    std::string stored;
    std::uint16_t flags;
    std::string extra;
    std::string folder;
  };
  const Case cases[] = {
      {"code page 437",
       "Zyran ann\x82"
       "e 1995/",
       0, "", utf8},
      {"flagged UTF-8", utf8 + "/", 0x0800, "", utf8},
      {"Unicode path field", "Zyran ann?e 1995/", 0, "x", utf8},
      {"Unicode path field of another name",
       "Zyran ann\x82"
       "e 1995/",
       0, "stale", utf8},
      {"code page 437 graphics", "\xc9\xcd\xbb/", 0, "", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RawZip zip;
    for (const char* name : {"ZYRAN.001", "ZYRAN_C.001"}) {
      RawZip::Record& r = zip.Add(
          c.stored + name, name == std::string("ZYRAN.001") ? kIssue : kContents, 8, c.flags);
      if (c.extra == "x") r.central_extra = testing::UnicodePathField(r.name, utf8 + "/" + name);
      if (c.extra == "stale") {
        r.central_extra = testing::UnicodePathField(r.name, "elsewhere/" + std::string(name), 1);
      }
    }
    zip.Add("README.TXT", "not an issue\r\n");
    zip.Write("MAGS.ZIP");
    auto folder = std::make_unique<ZipFolder>("MAGS.ZIP");
    EXPECT_EQ(folder->folder(), c.folder);
    EXPECT_EQ(RunToMenu(std::move(folder)).first_row, "ZYRAN.001    The first one");
  }

  // Beside a plain folder that holds issues too, it is one of two to choose from.
  TempDir dir;
  RawZip zip;
  zip.Add(utf8 + "/ZYRAN.001", kIssue, 8, 0x0800);
  zip.Add("1996/ZYRAN.002", kIssue);
  zip.Write("MAGS.ZIP");
  const std::string message = OpenError("MAGS.ZIP");
  EXPECT_NE(message.find("several folders (1996, " + utf8 + ")"), std::string::npos) << message;
  EXPECT_EQ(OpenArchive("MAGS.ZIP/" + utf8)->folder(), utf8);
}

// An encrypted member and one in bzip2 beside good issues: the archive opens and the
// magazine reads; those members fail only when they are opened, with a word why. An issue
// that is encrypted ends the program with the report of a failed read.
TEST(ZipMembers, EncryptedAndUnknownMethodsFailOnlyWhenOpened) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  zip.Add("ZYRAN_C.001", kContents);
  zip.Add("junk.txt", std::string(40, 'x'), 8, 0x0001);
  zip.Add("notes.txt", "BZh91AY&SY", 12);
  zip.Add("lzma.txt", "data", 14);
  zip.Write("MAGS.ZIP");
  {
    auto folder = std::make_unique<ZipFolder>("MAGS.ZIP");
    EXPECT_EQ(ReadMember(*folder, "junk.txt").error, dos_error::kDiskRead);
    EXPECT_EQ(ReadMember(*folder, "notes.txt").error, dos_error::kDiskRead);
    EXPECT_EQ(ReadMember(*folder, "lzma.txt").error, dos_error::kDiskRead);
    EXPECT_EQ(folder->counts().local_headers, 0u);
    const std::string notes = AllNotes(*folder);
    EXPECT_NE(notes.find("MAGS.ZIP: junk.txt cannot be read: it is encrypted"), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("MAGS.ZIP: notes.txt cannot be read: it is packed in a way rivex cannot "
                         "unpack (method 12, bzip2)"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("lzma.txt cannot be read: it is packed in a way rivex cannot unpack "
                         "(method 14, LZMA)"),
              std::string::npos)
        << notes;
    EXPECT_EQ(RunToMenu(std::move(folder)).first_row, "ZYRAN.001    The first one");
  }
  // An issue file encrypted.
  zip.Add("ZYRAN.002", kIssue, 8, 0x0001);
  zip.Write("MAGS.ZIP");
  const MenuRun run = RunToMenu(std::make_unique<ZipFolder>("MAGS.ZIP"));
  EXPECT_EQ(run.code, dos_error::kDiskRead);
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_EQ(run.notes[0],
            "MAGS.ZIP: ZYRAN.002 cannot be read: it is encrypted, and rivex reads no "
            "encrypted member");
}

// 200,000 members: indexed once, and each opening reads one member's header and no other.
TEST(ZipMembers, TwoHundredThousandMembersAreIndexedOnceAndOpenedStraight) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  zip.Add("ZYRAN_C.001", kContents);
  for (int k = 0; k < 200'000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "E%07d", k);
    zip.Add(name, "", 0);
  }
  zip.Write("MANY.ZIP");
  auto folder = std::make_unique<ZipFolder>("MANY.ZIP");
  ZipFolder& archive = *folder;
  EXPECT_EQ(archive.counts().directory_records, 200'002u);
  EXPECT_EQ(archive.counts().local_headers, 0u);
  EXPECT_EQ(archive.List()->size(), 200'002u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(ReadMember(archive, "ZYRAN.001").bytes, kIssue);
  EXPECT_EQ(ReadMember(archive, "E0199999").bytes, "");
  EXPECT_EQ(archive.counts().local_headers, 11u);
  EXPECT_EQ(archive.counts().directory_records, 200'002u);
  const MenuRun run = RunToMenu(std::move(folder));
  EXPECT_EQ(run.first_row, "ZYRAN.001    The first one");
  EXPECT_EQ(run.counts.directory_records, 200'002u);
  EXPECT_EQ(run.counts.local_headers, 11u + 1);  // the catalogue reads the issue's first line
}

// Issues in 10,000 folders: the message names a few and counts the rest.
TEST(ZipFolders, TenThousandFoldersOfIssuesAreCountedInTheMessage) {
  TempDir dir;
  RawZip zip;
  for (int k = 0; k < 10'000; ++k) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "f%05d", k);
    zip.Add(std::string(folder) + "/ZYRAN.001", kIssue);
  }
  zip.Write("MAGS.ZIP");
  const std::string message = OpenError("MAGS.ZIP");
  EXPECT_EQ(message,
            "MAGS.ZIP: the archive holds issues in several folders (f00000, f00001, f00002, "
            "f00003, f00004, f00005, f00006, f00007 and 9,992 more); name one, as in "
            "MAGS.ZIP/f00000");
}

// The caps of the archive as a whole: the members it counts and its directory's size are
// refused before the directory is read.
TEST(ZipCaps, AnArchiveOfMoreMembersOrALargerDirectoryThanTheCapsIsRefused) {
  TempDir dir;
  RawZip zip;
  zip.Add("ZYRAN.001", kIssue);
  std::ofstream("MANY.ZIP", std::ios::binary) << zip.Finish(true, 600'000);
  EXPECT_EQ(OpenError("MANY.ZIP"),
            "MANY.ZIP: the archive holds 600,000 members, more than the 500,000 rivex reads");
  std::ofstream("LARGE.ZIP", std::ios::binary) << zip.Finish(true, -1, 100'000'000);
  EXPECT_EQ(OpenError("LARGE.ZIP"),
            "LARGE.ZIP: the archive's directory of members takes 100,000,000 bytes, more than "
            "the 67,108,864 rivex reads");
}

// A member's own header is checked against the directory when it is opened.
TEST(ZipMembers, ALocalHeaderThatDisagreesWithTheDirectoryFailsWhenOpened) {
  struct Case {
    const char* what;
    std::size_t at;  // the byte of the first local header changed
    const char* why;
  };
  const Case cases[] = {
      {"its signature", 0, "its header is not where the archive's directory says"},
      {"its method", 8, "its header does not match the archive's directory"},
      {"its name's length", 26, "its header does not match the archive's directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RawZip zip;
    zip.Add("ZYRAN.001", kIssue);
    zip.Add("ZYRAN_C.001", kContents);
    zip.bytes[c.at] = static_cast<char>(zip.bytes[c.at] ^ 0x01);
    zip.Write("ISSUES.ZIP");
    ZipFolder folder("ISSUES.ZIP");
    EXPECT_EQ(ReadMember(folder, "ZYRAN.001").error, dos_error::kDiskRead);
    EXPECT_EQ(ReadMember(folder, "ZYRAN_C.001").bytes, kContents);
    EXPECT_NE(AllNotes(folder).find("ZYRAN.001 cannot be read: " + std::string(c.why)),
              std::string::npos)
        << AllNotes(folder);
  }
}

// A good archive in ZIP64 form, with bytes in front of it (as a self-extracting one has),
// reads as any other.
TEST(ZipMembers, Zip64AndBytesInFrontReadAsAnyArchive) {
  for (const bool in_front : {false, true}) {
    SCOPED_TRACE(in_front ? "bytes in front" : "ZIP64");
    TempDir dir;
    RawZip zip;
    zip.AddFolder("mag/");
    for (const char* name : {"mag/ZYRAN.001", "mag/ZYRAN_C.001"}) {
      RawZip::Record r;
      r.name = name;
      const std::string& text = name == std::string("mag/ZYRAN.001") ? kIssue : kContents;
      r.zip64 = !in_front;
      r.crc = testing::Crc(text);
      r.size = text.size();
      const std::string data = testing::Deflate(text);
      r.compressed = data.size();
      zip.Local(r, data);
      zip.records.push_back(r);
    }
    std::string bytes = zip.Finish(!in_front);
    if (in_front) bytes = std::string(3000, 'M') + bytes;
    std::ofstream("MAGS.ZIP", std::ios::binary) << bytes;
    auto folder = std::make_unique<ZipFolder>("MAGS.ZIP");
    EXPECT_EQ(folder->folder(), "mag");
    EXPECT_EQ(ReadMember(*folder, "ZYRAN_C.001").bytes, kContents);
    EXPECT_EQ(RunToMenu(std::move(folder)).first_row, "ZYRAN.001    The first one");
  }
}

}  // namespace
}  // namespace rivex

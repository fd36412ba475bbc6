// What a ZIP archive shows as the DOS folder, and how a damaged one ends: before the program
// starts when its directory of members cannot be read, with DOS error 100 when a member's
// data does not read (opening the archive reads no member's data).
#include "hosts/archive/zip_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/open_error.h"
#include "archive/zip_writer.h"
#include "core/program.h"
#include "e2e/program_run.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::Compression;
using testing::OpenError;
using testing::TempDir;
using testing::ZipMember;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Where the data of the member `name` starts in an archive's bytes, after its local header.
std::size_t DataOffset(const std::string& zip, const std::string& name) {
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
       at = zip.find("PK\x03\x04", at + 1)) {
    const auto word = [&](std::size_t k) {
      return static_cast<std::size_t>(static_cast<unsigned char>(zip[at + k]) |
                                      static_cast<unsigned char>(zip[at + k + 1]) << 8);
    };
    if (zip.compare(at + 30, name.size(), name) == 0 && word(26) == name.size()) {
      return at + 30 + word(26) + word(28);
    }
  }
  ADD_FAILURE() << name << " is not in the archive";
  return 0;
}

// Flips `count` bytes of the member's data from `from` bytes into it.
void Damage(const fs::path& path, const std::string& name, std::size_t from, std::size_t count) {
  std::string zip = ReadAll(path);
  const std::size_t at = DataOffset(zip, name) + from;
  for (std::size_t k = at; k < at + count; ++k) zip[k] = static_cast<char>(zip[k] ^ 0x5A);
  // Written in place, so that a folder already open reads the new bytes.
  std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << zip;
}

std::string Text(std::size_t lines) {
  std::string s;
  for (std::size_t k = 1; k <= lines; ++k) s += "line " + std::to_string(k * 7919) + "\r\n";
  return s;
}

std::vector<std::string> Names(ZipFolder& folder) {
  std::vector<std::string> names;
  const auto entries = folder.List();
  for (const FolderEntry& e : *entries) {
    names.push_back(e.name + (e.kind == EntryKind::kDirectory ? "/" : ""));
  }
  return names;
}

// The folder DOS sees: the top level when it holds an issue file, else the one folder that
// does, at any depth; with issues in several folders inside, none, and a message naming them.
TEST(ArchiveFolderChoice, TheTopLevelOrTheOneFolderThatHoldsIssues) {
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::string folder;  // the folder chosen, or the message's words
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"issues at the top level and in a folder",
       {{"ZYRAN.001", "a"}, {"OLD/ZYRAN.001", "b"}},
       "",
       {"OLD/", "ZYRAN.001"}},
      {"issues in one folder inside",
       {{"README.TXT", "a"}, {"mag/zyran.001", "b"}, {"mag/zyran_c.001", "c"}},
       "mag",
       {"zyran.001", "zyran_c.001"}},
      {"issues two folders down",
       {{"Rivex/issues/ZYRAN.002", "b"}, {"Rivex/notes.txt", "c"}},
       "Rivex/issues",
       {"ZYRAN.002"}},
      {"no issue anywhere",
       {{"README.TXT", "a"}, {"DOCS/A.TXT", "b"}},
       "",
       {"DOCS/", "README.TXT"}},
      {"a folder named as an issue", {{"ZYRAN.001/ZYRAN_C.001", "x"}}, "", {"ZYRAN.001/"}},
      {"an issue name DOS could not hold",
       {{"A/zyran.0012", "x"}, {"B/C.TXT", "y"}},
       "",
       {"A/", "B/"}},
      {"no member at all", {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::WriteZip("A.ZIP", c.members);
    ZipFolder folder("A.ZIP");
    EXPECT_EQ(folder.folder(), c.folder);
    EXPECT_EQ(Names(folder), c.names);
  }
}

TEST(ArchiveFolderChoice, IssuesInSeveralFoldersAskForOne) {
  TempDir dir;
  testing::WriteZip("MAGS.ZIP", {{"1995/ZYRAN.001", "a"},
                                 {"1996/more/ZYRAN.002", "b"},
                                 {"Z\x1b[2J\x1b]0;x\x07/ZYRAN.003", "c"},
                                 {"notes/A.TXT", "d"}});
  const std::string message = OpenError("MAGS.ZIP");
  EXPECT_NE(message.find("MAGS.ZIP"), std::string::npos) << message;
  EXPECT_NE(message.find("several folders"), std::string::npos) << message;
  EXPECT_NE(message.find("1995, 1996/more, Z?[2J?]0;x?"), std::string::npos) << message;
  EXPECT_NE(message.find("MAGS.ZIP/1995"), std::string::npos) << message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << "a name steers the terminal";
  EXPECT_EQ(message.find('\x07'), std::string::npos) << "a name steers the terminal";
  EXPECT_EQ(message.find("notes"), std::string::npos) << message;

  // The folder named on the command line is the one.
  for (const std::string arg :
       {"MAGS.ZIP/1996/more", "MAGS.ZIP/1996/more/", "MAGS.ZIP//1996/more"}) {
    SCOPED_TRACE(arg);
    const std::unique_ptr<ZipFolder> folder = OpenArchive(arg);
    EXPECT_EQ(folder->folder(), "1996/more");
    EXPECT_EQ(Names(*folder), std::vector<std::string>{"ZYRAN.002"});
  }
  EXPECT_EQ(OpenArchive("MAGS.ZIP/1996")->folder(), "1996");
  EXPECT_EQ(OpenArchive("MAGS.ZIP/")->folder(), "");  // the top level, asked for
  for (const std::string arg : {"MAGS.ZIP/1997", "MAGS.ZIP/1995/ZYRAN.001", "MAGS.ZIP/../x"}) {
    try {
      OpenArchive(arg);
      ADD_FAILURE() << arg << " opened";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("has no folder"), std::string::npos) << e.what();
    }
  }
}

// A folder named on the command line that only a folder's own record names is the folder,
// empty; one that is not in the archive is named as it was given.
TEST(ArchiveFolderChoice, AFolderNamedIsOneTheArchiveHoldsEvenEmpty) {
  TempDir dir;
  testing::WriteZip("MAGS.ZIP", {{"1995/ZYRAN.001", "a"}, {"empty/", "", true}});
  const std::unique_ptr<ZipFolder> folder = OpenArchive("MAGS.ZIP/empty");
  EXPECT_EQ(folder->folder(), "empty");
  EXPECT_EQ(Names(*folder), std::vector<std::string>{});
  for (const std::string inner : {"./1996//", "../1995", "1995/ZYRAN.001"}) {
    EXPECT_EQ(OpenError("MAGS.ZIP", inner), "MAGS.ZIP: the archive has no folder " + inner);
  }
}

// Of two members of one name, the first in the archive is the one found: its bytes, and
// whether it is a file or a folder.
TEST(ArchiveFolderChoice, TheFirstOfTwoMembersOfOneNameIsTheOneFound) {
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::vector<std::string> names;
    std::string bytes;  // of NOTE, when it is a file
  };
  const Case cases[] = {
      {"two files", {{"NOTE", "first\r\n"}, {"NOTE", "second\r\n"}}, {"NOTE"}, "first\r\n"},
      {"a file, then a folder", {{"NOTE", "file\r\n"}, {"NOTE/IN.TXT", "x"}}, {"NOTE"}, "file\r\n"},
      {"a folder, then a file", {{"NOTE/IN.TXT", "x"}, {"NOTE", "file\r\n"}}, {"NOTE/"}, ""},
      {"a folder's record, then a file",
       {{"NOTE/", "", true}, {"NOTE", "file\r\n"}, {"A.TXT", "a"}},
       {"A.TXT", "NOTE/"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::WriteZip("A.ZIP", c.members);
    ZipFolder folder("A.ZIP");
    EXPECT_EQ(Names(folder), c.names);
    DosFolder::Opened opened = folder.Open("NOTE");
    if (c.bytes.empty()) {
      EXPECT_EQ(opened.error, dos_error::kAccessDenied);
      continue;
    }
    ASSERT_NE(opened.reader, nullptr);
    std::string read(64, '\0');
    const std::ptrdiff_t n = opened.reader->Read(reinterpret_cast<std::uint8_t*>(read.data()), 64);
    EXPECT_EQ(read.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), c.bytes);
  }
}

// Damage to the archive's directory, or a file that is no archive, ends before the program
// starts, with a message that names the archive.
TEST(DamagedArchive, EndsBeforeTheProgramStartsWithAClearMessage) {
  TempDir dir;
  const std::vector<ZipMember> members = {{"ZYRAN.001", Text(2000)}, {"ZYRAN_C.001", "One\r\n"}};
  struct Case {
    const char* what;
    Compression compression;
    std::function<void(const fs::path&)> spoil;
    const char* words;
  };
  const Case cases[] = {
      {"cut in half", Compression::kDeflated,
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, "damaged or truncated"},
      {"its last bytes missing", Compression::kStored,
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 10); },
       "damaged or truncated"},
      {"text, not an archive", Compression::kStored,
       [](const fs::path& p) { WriteAll(p, "%ISSUE_ID not a zip\r\n"); },
       "neither a folder nor a ZIP archive"},
      {"an empty file", Compression::kStored, [](const fs::path& p) { WriteAll(p, ""); },
       "neither a folder nor a ZIP archive"},
      {"a folder", Compression::kStored,
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "neither a folder nor a ZIP archive"},
      {"nothing there", Compression::kStored, [](const fs::path& p) { fs::remove(p); },
       "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path zip = dir.path() / "ISSUES.ZIP";
    fs::remove_all(zip);
    testing::WriteZip(zip, members, c.compression);
    ASSERT_EQ(OpenError(zip.string()), "");
    c.spoil(zip);
    const std::string message = OpenError(zip.string());
    EXPECT_EQ(message.rfind(zip.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
  }
}

// A member whose data is damaged, before the archive is opened or afterwards: the archive
// opens, since opening reads no member's data, and reading the member ends the program with
// DOS error 100, as a failed disk read does.
TEST(DamagedArchive, AMemberThatStopsReadingLaterEndsWithDiskReadError) {
  struct Case {
    const char* what;
    Compression compression;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"deflated data damaged", Compression::kDeflated,
       [](const fs::path& p) { Damage(p, "ZYRAN.001", 200, 4); }},
      {"stored data damaged: the checksum at its end", Compression::kStored,
       [](const fs::path& p) { Damage(p, "ZYRAN.001", 5000, 1); }},
      {"the archive cut short", Compression::kStored,
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
  };
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (before ? ", before opening" : ", after opening"));
      // Cut short before opening, the archive has lost its directory (the test above).
      if (before && std::string(c.what) == "the archive cut short") continue;
      TempDir dir;
      testing::WriteZip("ISSUES.ZIP", {{"ZYRAN.001", Text(2000)}}, c.compression);
      if (before) c.spoil("ISSUES.ZIP");
      auto folder = std::make_unique<ZipFolder>("ISSUES.ZIP");
      ZipFolder& archive = *folder;
      HeadlessHost host;
      Machine m(host, {}, std::move(folder));
      if (!before) c.spoil("ISSUES.ZIP");
      TextFile f;
      int code = 0;
      try {
        m.dos.OpenRead(f, "ZYRAN.001");
        while (!m.dos.AtEnd(f)) m.dos.SkipLine(f);
      } catch (const ProgramExit& end) {
        code = end.code;
      }
      EXPECT_EQ(code, dos_error::kDiskRead);
      // The host is told which member and why.
      const std::vector<std::string> notes = archive.Notes();
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].rfind("ISSUES.ZIP: ZYRAN.001 cannot be read: ", 0), 0u) << notes[0];
    }
  }
}

// The whole program over an archive whose issue file is damaged after the catalogue has read
// its first line: opening the issue ends the program with the report and EC: 100.
TEST(DamagedArchive, TheProgramEndsWithTheReportOfAFailedRead) {
  TempDir dir;
  const std::string issue = "%ISSUE_ID Damaged later%\r\nSTART 1;\r\n" + Text(3000) + "END 1;\r\n";
  testing::WriteZip("ISSUES.ZIP", {{"ZYRAN.001", issue}, {"ZYRAN_C.001", "Only one\r\n"}});
  testing::KeyScreenHost host;
  Machine machine(host, {}, std::make_unique<ZipFolder>("ISSUES.ZIP"));
  Program program(machine);
  host.Press(HeadlessHost::kEnter);
  host.on_key_wait = [](std::size_t key) {
    if (key == 0) Damage("ISSUES.ZIP", "ZYRAN.001", 2000, 4);
  };
  EXPECT_EQ(program.Run(), 100);
  ASSERT_EQ(host.screens.size(), 1u);
  EXPECT_EQ(testing::RowTrimmed(host.screens[0], 8), "ZYRAN.001    Damaged later");
  const FrameCopy report(machine.CurrentFrame());
  EXPECT_EQ(testing::RowTrimmed(report, 1), "Oh shit.");
  EXPECT_EQ(testing::RowTrimmed(report, 19), "EC: 100");
}

}  // namespace
}  // namespace rivex

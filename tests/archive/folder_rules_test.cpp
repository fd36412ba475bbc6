// The rules of names, of reading and of errors, one table run against every kind of DOS
// folder: a folder on disk, and the same entries in a ZIP archive, stored or deflated, at
// its top level or in a folder inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "archive/zip_writer.h"
#include "hosts/archive/zip_folder.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::Compression;
using testing::TempDir;
using testing::ZipMember;
using Lines = std::vector<std::string>;

// A long text of numbered lines, many times the file buffer and libarchive's blocks.
Lines ManyLines() {
  Lines lines;
  for (int k = 1; k <= 30000; ++k) lines.push_back("line " + std::to_string(k));
  return lines;
}

std::string Joined(const Lines& lines, const std::string& end) {
  std::string s;
  for (const std::string& line : lines) s += line + end;
  return s;
}

// A name of DOS characters from 128 up: on disk as the UTF-8 that unpacking an archive on
// Linux writes ("\u00c7\u0398.\u03c3"), in an archive as DOS stored it, in code page 437 and
// without the flag that says UTF-8. DOS sees the same bytes in both.
constexpr const char* kDosCharacters = "\xc3\x87\xce\x98.\xcf\x83";
constexpr const char* kDosCharactersCp437 = "\x80\xe9.\xe5";

// The entries every folder holds; a path that ends in "/" is a folder.
const std::vector<ZipMember>& Entries() {
  static const std::vector<ZipMember> entries = {
      {"ZYRAN.001", "%ISSUE_ID one\r\n"},
      {"zyran.003", "x"},
      {"ZYRAN.0AB", "x"},
      {"ZYRAN_C.001", "x"},
      {".ZYRAN.009", "hidden"},
      {"ZYRAN.002/", "", true},
      {"zyran.0100", "four-character extension\r\n"},
      {"ZYRAN.0101", "as given\r\n"},
      {"ZY RAN.004", "a blank in the name\r\n"},
      {"dup.txt", "lower\r\n"},
      {"DUP.TXT", "upper\r\n"},
      {"Mixed.Txt", "found in any case\r\n"},
      {"crlf.txt", "one\r\ntwo\r\n"},
      {"cr.txt", "one\rtwo"},
      {"lf.txt", "one\ntwo\n"},
      {"lfcr.txt", "one\n\rtwo"},
      {"blank.txt", "one\r\n\r\nthree"},
      {"empty.txt", ""},
      {"eof.txt", "one\r\ntw\x1ao\r\nthree\r\n"},
      {"eofline.txt", "one\r\n\x1a"},
      {"long.txt", std::string(300, 'a') + "\r\nnext\r\n"},
      {"edge.txt",
       std::string(4095, 'x') + "\r\nnext"},  // a CR and its LF either side of a stretch
      {"edge26.txt", std::string(4096, 'x') + "\x1a\r\nnext"},  // 26 the first of a stretch
      {"many.txt", Joined(ManyLines(), "\r\n")},
      {"ADIR/", "", true},
      {"ADIR/INNER.TXT", "below\r\n"},
      {kDosCharacters, "bytes from 128 up\r\n"},  // held as they are
  };
  return entries;
}

enum class Kind { kDisk, kZipStored, kZipDeflated, kZipFolderInside };

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::kDisk:
      return "Disk";
    case Kind::kZipStored:
      return "ZipStored";
    case Kind::kZipDeflated:
      return "ZipDeflated";
    case Kind::kZipFolderInside:
      return "ZipFolderInside";
  }
  return "";
}

// The entries as a folder of the kind, made in a fresh current directory.
class FolderRules : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    const Kind kind = GetParam();
    if (kind == Kind::kDisk) {
      for (const ZipMember& e : Entries()) {
        if (e.directory) {
          std::filesystem::create_directory(dir_.path() / e.path);
        } else {
          dir_.Write(e.path, e.bytes);
        }
      }
      return;
    }
    std::vector<ZipMember> members;
    std::string inner;
    if (kind == Kind::kZipFolderInside) {
      // Issues at the top level too, which the folder named inside hides.
      members.push_back({"ZYRAN.007", "at the top\r\n"});
      members.push_back({"MISSING.TXT", "at the top\r\n"});
      inner = "MAG";
    }
    for (ZipMember e : Entries()) {
      if (e.path == kDosCharacters) e.path = kDosCharactersCp437;
      if (!inner.empty()) e.path = inner + "/" + e.path;
      members.push_back(e);
    }
    const auto zip = dir_.path() / "FOLDER.ZIP";
    testing::WriteZip(zip, members,
                      kind == Kind::kZipStored ? Compression::kStored : Compression::kDeflated);
    zip_ = zip.string();
    inner_ = inner;
  }

  // A fresh machine over the folder.
  std::unique_ptr<Machine> NewMachine() {
    std::unique_ptr<DosFolder> folder;
    if (!zip_.empty()) folder = std::make_unique<ZipFolder>(zip_, inner_);  // "" the top
    return std::make_unique<Machine>(host_, MachineConfig{}, std::move(folder));
  }

  TempDir dir_;
  HeadlessHost host_;
  std::string zip_, inner_;
};

TEST_P(FolderRules, SearchFindsDosNamesInAnyCaseSortedByTheirUpperCase) {
  struct Case {
    const char* pattern;
    std::uint8_t mask;
    Lines found;
  };
  const Case cases[] = {
      {"ZYRAN.0??", 0x20, {"ZYRAN.001", "ZYRAN.003", "ZYRAN.0AB"}},
      {"ZYRAN.0??", 0x30, {"ZYRAN.001", "ZYRAN.002", "ZYRAN.003", "ZYRAN.0AB"}},
      {"ZYRAN*.*", 0x20, {"ZYRAN.001", "ZYRAN.003", "ZYRAN.0AB", "ZYRAN_C.001"}},
      {"*.TXT",
       0x20,
       {"BLANK.TXT", "CR.TXT", "CRLF.TXT", "DUP.TXT", "EDGE.TXT", "EDGE26.TXT", "EMPTY.TXT",
        "EOF.TXT", "EOFLINE.TXT", "LF.TXT", "LFCR.TXT", "LONG.TXT", "MANY.TXT", "MIXED.TXT"}},
      {"D*.*", 0x20, {"DUP.TXT"}},  // two names that differ only in case are one
      {"A*.*", 0x20, {}},           // a folder comes only when the mask asks for it
      {"A*.*", 0x10, {"ADIR"}},
      {"INNER.TXT", 0x30, {}},  // the files of a folder below are not in the folder
      {"ZYRAN.009", 0x37, {}},  // nor Linux's hidden files
      {"ZY*.004", 0x37, {}},    // nor names a DOS directory could not hold
      {"*.\xcf\x83", 0x20, {kDosCharacters}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " mask " + std::to_string(c.mask));
    auto m = NewMachine();
    Lines found;
    Dos::SearchResult r = m->dos.FindFirst(c.pattern, c.mask);
    for (; r.error == 0; r = m->dos.FindNext()) found.push_back(r.name.str());
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(r.error, dos_error::kNoMoreFiles);
  }
}

TEST_P(FolderRules, FilesReadByLineOrEndWithTheirNumber) {
  struct Case {
    const char* name;
    int capacity;                     // 255 or 4
    std::variant<Lines, int> result;  // the lines, or the exit code
  };
  const Case cases[] = {
      // Names: as given first, then the one name in any case that DOS could hold.
      {"CRLF.TXT", 255, Lines{"one", "two"}},
      {"crlf.txt", 255, Lines{"one", "two"}},
      {"mIXED.tXT", 255, Lines{"found in any case"}},
      {"DUP.TXT", 255, Lines{"upper"}},
      {"dup.txt", 255, Lines{"lower"}},
      {"ZYRAN.0101", 255, Lines{"as given"}},
      {kDosCharacters, 255, Lines{"bytes from 128 up"}},
      {"ZY RAN.004", 255, Lines{"a blank in the name"}},
      {"ZYRAN.0100", 255, dos_error::kFileNotFound},  // not a DOS name: no match in any case
      {"zy ran.004", 255, dos_error::kFileNotFound},
      {"MISSING.TXT", 255, dos_error::kFileNotFound},
      {"INNER.TXT", 255, dos_error::kFileNotFound},
      {"ADIR", 255, dos_error::kAccessDenied},
      {"zyran.002", 255, dos_error::kAccessDenied},
      // Line ends, character 26, capacities.
      {"CR.TXT", 255, Lines{"one", "two"}},
      {"LF.TXT", 255, Lines{"one", "two"}},
      {"LFCR.TXT", 255, Lines{"one", "", "two"}},
      {"BLANK.TXT", 255, Lines{"one", "", "three"}},
      {"EMPTY.TXT", 255, Lines{}},
      {"EOF.TXT", 255, Lines{"one", "tw"}},
      {"EOFLINE.TXT", 255, Lines{"one"}},
      {"LONG.TXT", 255, Lines{std::string(255, 'a'), "next"}},
      {"LONG.TXT", 4, Lines{"aaaa", "next"}},
      {"EDGE.TXT", 255, Lines{std::string(255, 'x'), "next"}},
      {"EDGE26.TXT", 255, Lines{std::string(255, 'x')}},
      {"MANY.TXT", 255, ManyLines()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.capacity));
    auto m = NewMachine();
    TextFile f;
    Lines lines;
    int code = 0;
    try {
      m->dos.OpenRead(f, c.name);
      while (!m->dos.AtEnd(f)) {
        lines.push_back(c.capacity == 4 ? m->dos.ReadLine<4>(f).str()
                                        : m->dos.ReadLine<255>(f).str());
      }
      m->dos.Close(f);
    } catch (const ProgramExit& end) {
      code = end.code;
    }
    if (std::holds_alternative<int>(c.result)) {
      EXPECT_EQ(code, std::get<int>(c.result));
      EXPECT_FALSE(f.is_open());
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(lines, std::get<Lines>(c.result));
    }
  }
}

// Two files open at once, each read at its own place, and one opened again from its start.
TEST_P(FolderRules, OpenFilesReadEachAtItsOwnPlace) {
  auto m = NewMachine();
  TextFile a, b;
  m->dos.OpenRead(a, "MANY.TXT");
  m->dos.OpenRead(b, "CRLF.TXT");
  for (int k = 0; k < 10000; ++k) m->dos.SkipLine(a);
  EXPECT_EQ(m->dos.ReadLine<80>(b), "one");
  EXPECT_EQ(m->dos.ReadLine<80>(a), "line 10001");
  EXPECT_EQ(m->dos.ReadLine<80>(b), "two");
  m->dos.OpenRead(a, "MANY.TXT");
  EXPECT_EQ(m->dos.ReadLine<80>(a), "line 1");
  m->dos.Close(a);
  m->dos.Close(b);
}

INSTANTIATE_TEST_SUITE_P(EveryFolder, FolderRules,
                         ::testing::Values(Kind::kDisk, Kind::kZipStored, Kind::kZipDeflated,
                                           Kind::kZipFolderInside),
                         KindName);

}  // namespace
}  // namespace rivex

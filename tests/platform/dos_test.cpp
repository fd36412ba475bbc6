/*
 * Exercises the machine's DOS layer on a headless host: matching of names, directory searches,
 * text file reading, fatal errors, the heap budget and exit steps. The tests with real files first
 * make a TempDir and write into it, then build a HeadlessHost and a Machine on top and call
 * `m.dos`. Files are opened by bare name, which works because TempDir makes its directory the
 * current one. A DOS operation that fails ends the program by throwing ProgramExit, and ExitCodeOf
 * turns that into a number to compare.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::TempDir;

// Runs `body` and returns the exit code it ended the program with, or -1.
template <typename F>
int ExitCodeOf(F body) {
  try {
    // The exception leaves the machine alive, so a test can go on to ask it about the failure, for
    // example through FileAtExit.
    body();
  } catch (const ProgramExit& end) {
    return end.code;
  }
  // Reached only when `body` returned normally; -1 differs from the codes the tests expect, so a
  // missing failure shows.
  return -1;
}

// The position of the search is kept in `m.dos`, as FindNext takes no argument, so one search has
// to finish before the next begins. A search that fails at once gives an empty list and its error
// number is lost; tests that need the number call FindFirst themselves.
std::vector<std::string> SearchAll(Machine& m, std::string_view pattern, std::uint8_t mask) {
  std::vector<std::string> names;
  for (auto r = m.dos.FindFirst(pattern, mask); r.error == 0; r = m.dos.FindNext()) {
    names.push_back(r.name.str());
  }
  return names;
}

TEST(Wildcard, IssuePatternMatchesAsDosDoes) {
  struct Case {
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"ZYRAN.0", true},     {"ZYRAN.07", true},     {"ZYRAN.012", true}, {"ZYRAN.0AB", true},
      {"zyran.001", true},   {"ZYRAN_C.003", false}, {"ZYRAN", false},    {"ZYRAN.1", false},
      {"ZYRAN.0123", false}, {"ZYRANX.001", false},  {"ZYRA.001", false}, {"ZYRAN.001.BAK", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dos::MatchesPattern(c.name, "ZYRAN.0??"), c.matches) << c.name;
  }
  EXPECT_TRUE(Dos::MatchesPattern("ANY.TXT", "*.*"));
  // Here `*` covers `ZYRAN_C` from its sixth character on; without the star the same name is
  // refused in the table above.
  EXPECT_TRUE(Dos::MatchesPattern("ZYRAN_C.003", "ZYRAN*.0??"));
  EXPECT_FALSE(Dos::MatchesPattern("ABC.TXT", "*.DOC"));
}

TEST(DosNames, OnlyNamesADosDirectoryCouldHold) {
  struct Case {
    // A string_view carries its own length, so the last case can hold a NUL as its eighth byte; a
    // plain C string would end before it and look like the valid `ZYRAN.0`.
    std::string_view name;
    bool held;
  };
  const Case cases[] = {
      {"ZYRAN.001", true},
      {"zyran_c.001", true},  // held in upper case
      {"A", true},
      {"ABCDEFGH.XYZ", true},
      {"ZYRAN.0", true},
      {"\x80\xE9\xFF.\xE5", true},  // bytes from 128 up were DOS characters
      {"A-B_C~1.$!#", true},
      {"%&'()@^`.{}", true},
      {"", false},
      {".", false},
      {"..", false},
      {".ZYRAN", false},  // a hidden file of Linux
      {"ZYRAN.", false},
      {"ABCDEFGHI.TXT", false},
      {"A.ABCD", false},
      {"A.B.C", false},
      {"ZYRAN.0\t", false},
      {"ZYRAN.0 ", false},
      {"ZY RAN.001", false},
      {"ZYRAN.0\x01", false},
      {"ZYRAN.0\x1b", false},
      {"ZYRAN.0\x7f", false},
      {std::string_view("ZYRAN.0\0", 8), false},
  };
  for (const Case& c : cases) {
    // PrintToString writes control characters as escapes, which keeps a failing case readable.
    EXPECT_EQ(Dos::IsDosName(c.name), c.held) << ::testing::PrintToString(std::string(c.name));
  }
  // Tried in the base name and then in the extension, as in `A*.TXT` and `A.T*`, so a check of one
  // part alone would not pass.
  for (const char reserved : std::string_view("\"*+,/:;<=>?[\\]|")) {
    EXPECT_FALSE(Dos::IsDosName(std::string("A") + reserved + ".TXT")) << reserved;
    EXPECT_FALSE(Dos::IsDosName(std::string("A.T") + reserved)) << reserved;
  }
}

TEST(FileSearch, SkipsDirectoriesAndHiddenFilesAndSortsByUpperCase) {
  TempDir dir;
  for (const char* name : {"zyran.003", "ZYRAN.001", "ZYRAN_C.001", "ZYRAN.0AB", ".ZYRAN.009"}) {
    dir.Write(name, "x");
  }
  std::filesystem::create_directory(dir.path() / "ZYRAN.002");
  HeadlessHost host;
  Machine m(host);
  // `zyran.003` comes back in upper case and sorts between 001 and 0AB. Sorted by its raw bytes it
  // would come last, since small letters follow capitals.
  EXPECT_EQ(SearchAll(m, "ZYRAN.0??", 0x20),
            (std::vector<std::string>{"ZYRAN.001", "ZYRAN.003", "ZYRAN.0AB"}));
  // Adding 0x10 to the mask lets the directory `ZYRAN.002` in, sorted among the files and not
  // after them.
  EXPECT_EQ(SearchAll(m, "ZYRAN.0??", 0x20 | 0x10),
            (std::vector<std::string>{"ZYRAN.001", "ZYRAN.002", "ZYRAN.003", "ZYRAN.0AB"}));
}

// Both names fold to `ZYRAN.003`, and a DOS directory holds a name once. This needs a file system
// that tells case apart; otherwise the second write would replace the first file.
TEST(FileSearch, NamesThatDifferOnlyInCaseAreFoundOnce) {
  TempDir dir;
  dir.Write("zyran.003", "x");
  dir.Write("ZYRAN.003", "x");
  HeadlessHost host;
  Machine m(host);
  EXPECT_EQ(SearchAll(m, "ZYRAN.0??", 0x20), std::vector<std::string>{"ZYRAN.003"});
}

TEST(FileSearch, NoMatchReportsAnError) {
  TempDir dir;
  HeadlessHost host;
  Machine m(host);
  // The error has to come from FindFirst itself, since a loop like the one in SearchAll takes an
  // error of 0 to mean that a name was found.
  EXPECT_NE(m.dos.FindFirst("ZYRAN.0??", 0x20).error, 0);
}

// A file F.TXT holding `bytes`, open for reading on a fresh machine.
struct OpenFile {
  explicit OpenFile(std::string_view bytes) {
    dir.Write("F.TXT", bytes);
    m.dos.OpenRead(f, "F.TXT");
  }
  // The order of the members matters: the directory has to be current and the host alive before
  // the machine is built, and all are ready when the constructor's body opens the file. They go in
  // reverse, so `f` is destroyed before its machine.
  TempDir dir;
  HeadlessHost host;
  Machine m{host};
  TextFile f;
};

// Reads every line of a file written with `bytes`, at a capacity of 255.
std::vector<std::string> Lines(std::string_view bytes) {
  OpenFile file(bytes);
  Machine& m = file.m;
  TextFile& f = file.f;
  // AtEnd is asked before each read, so an empty file gives no lines, and a line end that closes
  // the text adds no empty line after it.
  std::vector<std::string> lines;
  while (!m.dos.AtEnd(f)) lines.push_back(m.dos.ReadLine<255>(f).str());
  m.dos.Close(f);
  return lines;
}

// CR, LF and CR LF each count as one line end, and the last line needs none. Two line ends in a
// row hold an empty line between them.
TEST(TextFile, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("one\r\ntwo\r\n"), (V{"one", "two"}));
  EXPECT_EQ(Lines("one\rtwo"), (V{"one", "two"}));
  EXPECT_EQ(Lines("one\ntwo\n"), (V{"one", "two"}));  // copied from a Unix system
  EXPECT_EQ(Lines("one\r\n\r\nthree"), (V{"one", "", "three"}));
  EXPECT_EQ(Lines("one\n\rtwo"), (V{"one", "", "two"}));  // LF, then a CR of its own
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("\r\n"), V{""});
}

// A 26 ends the text even in the middle of a line: the `tw` before it still counts as a line, and
// what follows is never seen. Straight after a line end it adds no empty line.
TEST(TextFile, CharacterTwentySixEndsTheText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("one\r\ntw\x1ao\r\nthree\r\n"), (V{"one", "tw"}));
  EXPECT_EQ(Lines("one\r\n\x1a"), (V{"one"}));
}

TEST(TextFile, LongLineIsCutAndItsRestSkipped) {
  const std::string long_line(300, 'a');
  const auto lines = Lines(long_line + "\r\nnext\r\n");
  // The 45 characters beyond the capacity are dropped; handed out as a line of their own they
  // would make the count 3. The assertion stops the test here, as the lines below index into the
  // list.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "next");
}

TEST(TextFile, LinesLongerThanTheBufferReadWhole) {
  // A line that straddles the file buffer's edge, and a capacity smaller than the line.
  std::string bytes(4090, 'x');
  // The first line and its CR LF take 4,092 bytes, so with reads of 4,096 bytes the first one ends
  // just after `abcd`.
  bytes += "\r\nabcdefghij\r\n";
  OpenFile file(bytes);
  Machine& m = file.m;
  TextFile& f = file.f;
  EXPECT_EQ(m.dos.ReadLine<80>(f).size(), 80u);
  // `abcd` fills the capacity at the very edge of the buffer. Skipping `efghij` and the line end
  // takes a second read, after which AtEnd holds.
  EXPECT_EQ(m.dos.ReadLine<4>(f), "abcd");
  EXPECT_TRUE(m.dos.AtEnd(f));
}

TEST(TextFile, LineEndsAndTheEndOfTextAcrossTheBufferEdge) {
  // The file is read 4,096 bytes at a time: the CR, its LF or a 26 can fall either side.
  for (std::size_t before : {4094u, 4095u, 4096u, 8191u}) {
    SCOPED_TRACE(before);
    const std::string first(before, 'x');
    using V = std::vector<std::string>;
    // With 4,095 the CR is the last byte of one read and its LF the first of the next. The pair
    // must still count as one line end, or an empty line would appear before `next`. Lines keeps
    // 255 characters, hence the substr.
    EXPECT_EQ(Lines(first + "\r\nnext"), (V{first.substr(0, 255), "next"}));
    EXPECT_EQ(Lines(first + "\n\rnext"), (V{first.substr(0, 255), "", "next"}));
    EXPECT_EQ(Lines(first + "\x1a\r\nnext"), (V{first.substr(0, 255)}));
  }
}

TEST(TextFile, OpeningAgainStartsAtTheFirstLine) {
  OpenFile file("first\r\nsecond\r\n");
  Machine& m = file.m;
  TextFile& f = file.f;
  m.dos.SkipLine(f);
  // `f` is still open and the short file has already been read ahead, so opening again must drop
  // the buffered `second` and start afresh.
  m.dos.OpenRead(f, "F.TXT");
  EXPECT_EQ(m.dos.ReadLine<255>(f), "first");
}

TEST(TextFile, FormedNameFindsAFileInAnyCase) {
  TempDir dir;
  dir.Write("zyran_c.003", "contents\r\n");
  HeadlessHost host;
  Machine m(host);
  TextFile f;
  // Where the file system tells case apart, the exact name fails and the file is found by
  // comparing names in the listing.
  m.dos.OpenRead(f, "ZYRAN_C.003");
  EXPECT_EQ(m.dos.ReadLine<80>(f), "contents");
}

// The match in any case finds only names DOS could hold; the exact name is tried as given.
TEST(TextFile, TheMatchInAnyCaseFindsOnlyDosNames) {
  TempDir dir;
  dir.Write("zyran.0100", "four-character extension\r\n");
  dir.Write("ZYRAN.0101", "as given\r\n");
  HeadlessHost host;
  Machine m(host);
  TextFile f;
  // `zyran.0100` differs in case and its extension is too long for DOS, so the match passes it
  // over and the open ends with 2, file not found.
  EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "ZYRAN.0100"); }), 2);
  m.dos.OpenRead(f, "ZYRAN.0101");
  EXPECT_EQ(m.dos.ReadLine<80>(f), "as given");
}

// The directory iterator holds a descriptor of its own, which is counted too. It is there in every
// call, so only differences between two counts mean something.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(TextFile, AFileVariableThatGoesWhileOpenGivesItsHandleBack) {
  TempDir dir;
  dir.Write("F.TXT", "x\r\n");
  HeadlessHost host;
  Machine m(host);
  const int before = OpenDescriptors();
  {
    // The inner scope destroys `f` without a Close, so its destructor has to give the descriptor
    // back.
    TextFile f;
    m.dos.OpenRead(f, "F.TXT");
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(DosErrors, FailedOperationsEndTheProgramWithTheirNumbers) {
  TempDir dir;
  dir.Write("LOCKED.TXT", "x");
  chmod("LOCKED.TXT", 0);
  std::filesystem::create_directory(dir.path() / "ADIR");
  HeadlessHost host;
  Machine m(host);
  TextFile f;
  EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "MISSING.TXT"); }), 2);
  EXPECT_EQ(m.dos.FileAtExit(), "MISSING.TXT");
  EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "ADIR"); }), 5);
  EXPECT_EQ(m.dos.FileAtExit(), "ADIR");
  // More than the whole budget of 100,000, so it ends with 203. The name `ADIR` left by the
  // failure before must be cleared.
  EXPECT_EQ(ExitCodeOf([&] { m.dos.Allocate(200000); }), 203);
  EXPECT_EQ(m.dos.FileAtExit(), "") << "running out of memory is no file's failure";
  if (geteuid() != 0) {  // root reads any file
    EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "LOCKED.TXT"); }), 5);
  }
  // The opens above failed and left `f` closed, so reading from it ends with 103, and the names it
  // was tried with are not reported.
  EXPECT_EQ(ExitCodeOf([&] { m.dos.ReadLine<80>(f); }), 103);
  EXPECT_EQ(m.dos.FileAtExit(), "") << "a file variable never opened names no file";
  EXPECT_FALSE(f.is_open());
}

// A folder given to the machine is the one DOS reads, whatever the current directory is.
TEST(DosFolder, TheMachineReadsTheFolderItIsGiven) {
  TempDir given;
  given.Write("zyran.001", "given\r\n");
  // Made after `given`, so that the two folders differ; in the other order the given folder would
  // be the current one and the test would prove nothing.
  TempDir current;  // the current directory from here on
  current.Write("ZYRAN.002", "current\r\n");
  HeadlessHost host;
  Machine m(host, {}, std::make_unique<DiskFolder>(given.path().string()));
  EXPECT_EQ(SearchAll(m, "ZYRAN.0??", 0x20), std::vector<std::string>{"ZYRAN.001"});
  TextFile f;
  m.dos.OpenRead(f, "ZYRAN.001");
  EXPECT_EQ(m.dos.ReadLine<80>(f), "given");
  // The file does exist in the current directory, so the 2 shows that an open does not fall back
  // to it.
  EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "ZYRAN.002"); }), 2);
}

// A folder whose listing or reads fail, as a medium that goes bad would: the search reports
// path not found, and a read that fails ends the program with 100.
class FailingFolder : public DosFolder {
 public:
  std::optional<std::vector<FolderEntry>> List() override {
    // No value means that the listing failed, which is not the same as an empty folder.
    if (!listable) return std::nullopt;
    return std::vector<FolderEntry>{{"BAD.TXT"}};
  }
  Opened Open(const std::string& name) override {
    // Compares the exact spelling, so a name in small letters can only be opened after the listing
    // has supplied `BAD.TXT`.
    if (name != "BAD.TXT") return {nullptr, dos_error::kFileNotFound};
    return {std::make_unique<Reader>(), 0};
  }
  bool listable = true;

 private:
  // One stretch of text, then a failed read.
  class Reader : public FolderReader {
   public:
    // The first call gives 13 bytes, the second a negative count for failure. `second` has no line
    // end, so whoever reads that line has to ask again and meets the failure.
    std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
      if (done_) return -1;
      done_ = true;
      const std::string_view text = "first\r\nsecond";
      const std::size_t n = std::min(size, text.size());
      std::copy_n(text.data(), n, to);
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    bool done_ = false;
  };
};

TEST(DosFolder, AFailedListingOrReadEndsWithItsNumber) {
  HeadlessHost host;
  auto owned = std::make_unique<FailingFolder>();
  // Taken before the move, since `owned` is null afterwards. The machine owns the folder from then
  // on, so the reference is good while `m` lives.
  FailingFolder& folder = *owned;
  Machine m(host, {}, std::move(owned));
  EXPECT_EQ(SearchAll(m, "*.TXT", 0x20), std::vector<std::string>{"BAD.TXT"});
  TextFile f;
  m.dos.OpenRead(f, "bad.txt");  // found in any case through the listing
  EXPECT_EQ(m.dos.ReadLine<80>(f), "first");
  EXPECT_EQ(ExitCodeOf([&] { m.dos.ReadLine<80>(f); }), 100);
  EXPECT_EQ(m.dos.FileAtExit(), "bad.txt");  // as the program named it
  // The failed read left the file open, so this Close succeeds and only the next one ends with
  // 103.
  m.dos.Close(f);
  EXPECT_EQ(ExitCodeOf([&] { m.dos.Close(f); }), 103);
  EXPECT_EQ(m.dos.FileAtExit(), "bad.txt") << "closed, it is still the file concerned";
  folder.listable = false;
  EXPECT_EQ(m.dos.FindFirst("*.TXT", 0x20).error, 3);
  // The exact name is refused and there is no listing to match against, so the open reports 2,
  // while the search above reports 3.
  EXPECT_EQ(ExitCodeOf([&] { m.dos.OpenRead(f, "bad.txt"); }), 2);
}

TEST(Heap, BudgetCountsAllocationsAndReleases) {
  HeadlessHost host;
  Machine m(host);
  EXPECT_EQ(m.dos.FreeMemory(), 100000);
  {
    HeapBlock a = m.dos.Allocate(60000);
    EXPECT_EQ(m.dos.FreeMemory(), 40000);
    // The charge of 60,000 moves along with the block: it is neither taken twice nor given back
    // here.
    HeapBlock moved = std::move(a);
    EXPECT_EQ(m.dos.FreeMemory(), 40000);
    // One byte more than is left. The refusal takes nothing from the budget, so the 40,000 below
    // still fit exactly.
    EXPECT_EQ(ExitCodeOf([&] { m.dos.Allocate(40001); }), 203);
    EXPECT_EQ(m.dos.FreeMemoryAtExit(), 40000);
    HeapBlock b = m.dos.Allocate(40000);
    EXPECT_EQ(m.dos.FreeMemory(), 0);
  }
  // Both blocks are released once. If the moved-from `a` gave its share back as well, this would
  // be 160,000.
  EXPECT_EQ(m.dos.FreeMemory(), 100000);
}

TEST(ExitSteps, RunInOrderWithTheExitCode) {
  HeadlessHost host;
  Machine m(host);
  std::vector<int> seen;
  m.dos.InstallExitStep([&](int code) { seen.push_back(code); });
  m.dos.InstallExitStep([&](int code) { seen.push_back(code + 1); });
  EXPECT_EQ(ExitCodeOf([&] { m.dos.Exit(7); }), 7);
  m.dos.RunExitSteps(7);
  // Each step ran once, in the order of installation, although Exit and RunExitSteps were both
  // called: 7 from the first, 7 + 1 from the second.
  EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

}  // namespace
}  // namespace rivex

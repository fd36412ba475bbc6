// The whole program in folders that a careless unpacker, a prankster or a race could leave:
// entries that are not files, names DOS could not hold, binary garbage, huge lines and
// files, and files that change while a menu is up. Every one has a clear outcome: the
// program shows what it can, or ends with the report and the DOS error number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const std::vector<std::string> kArticleIssue = {
    "%ISSUE_ID Plain issue%", "START 1;", "First line.", "Second line.", "Third line.", "END 1;"};

// The report's code line ("EC: 5") when the screen shows the report.
std::string ReportedCode(const FrameCopy& s) {
  if (RowTrimmed(s, 1) != "Oh shit.") return "no report";
  return RowTrimmed(s, 19);
}

// Writes `head`, then a sparse stretch of `hole` bytes that reads as NULs, then `tail`.
void WriteSparse(const std::string& name, std::string_view head, std::uintmax_t hole,
                 std::string_view tail) {
  { std::ofstream(name, std::ios::binary) << head; }
  fs::resize_file(name, head.size() + hole);
  std::ofstream(name, std::ios::binary | std::ios::app) << tail;
}

// Binary garbage of every byte value, the same on every run; 26 taken out when `no_eof`,
// so that the whole of it is read.
std::string Garbage(std::size_t size, unsigned seed, bool no_eof) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xFF);
    if (no_eof && c == 26) c = 0;
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// Runs in a child process with a deadline, for the entries that used to hold the program
// for good (a FIFO waits for a writer, /dev/zero never ends, a terminal waits for keys):
// a run that blocks or spins fails the test instead of holding up the suite.

struct ChildResult {
  bool ended = false;  // false: still running at the deadline, and killed
  std::string text;    // what the child wrote back
};

ChildResult RunInChild(const std::function<std::string()>& body) {
  constexpr auto kDeadline = std::chrono::seconds(10);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return {true, "no child process"};
  }
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string text;
    try {
      text = body();
    } catch (...) {
      text = "the run threw";
    }
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = write(pipe_fds[1], text.data() + sent, text.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);  // no destructors: the folder belongs to the parent
  }
  close(pipe_fds[1]);
  ChildResult result;
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n <= 0) {
      result.ended = true;
      break;
    }
    result.text.append(chunk, static_cast<std::size_t>(n));
  }
  if (!result.ended) kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipe_fds[0]);
  return result;
}

// How a whole run ended: the report's code line, or what the last screen showed.
std::string Outcome(ProgramRun& run) {
  const std::optional<int> code = run.Run();
  if (code) return ReportedCode(run.Now());
  return "waiting at: " + RowTrimmed(run.Last(), 1);
}

// A pseudo-terminal for a child that stands in for a user at a terminal; its slave side's
// path is where a link can point.
std::string OpenPseudoTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
  return ptsname(master);  // the master stays open for the child's life
}

// ---------------------------------------------------------------------------------------
// Entries under an issue's names that are not regular files, and files that go or change
// while a menu is up: each ends the program with the report and its DOS error number.

void MakeIssue(FixtureDir& dir, const std::string& issue, const std::string& contents) {
  if (!issue.empty()) dir.WriteLines(issue, kArticleIssue);
  if (!contents.empty()) dir.WriteLines(contents, {"Article one"});
}

// An entry of each kind that is not a regular file, under `name`.
void MakeFifo(const std::string& name) {
  mkfifo(name.c_str(), 0644);
}
void MakeSocket(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(s);  // the entry stays
}
void MakeDangling(const std::string& name) {
  symlink("NOWHERE.TXT", name.c_str());
}
void MakeLoop(const std::string& name) {
  symlink(name.c_str(), name.c_str());
}

TEST(HostileFolders, EntriesThatAreNotFilesEndWithTheReportAndTheirNumber) {
  using Make = void (*)(const std::string&);
  const struct {
    const char* kind;
    Make make;
    const char* outcome;
  } kinds[] = {
      {"FIFO", MakeFifo, "EC: 5"},
      {"socket", MakeSocket, "EC: 5"},
      {"dangling link", MakeDangling, "EC: 2"},
      {"link loop", MakeLoop, "EC: 5"},
      {"directory", [](const std::string& name) { fs::create_directory(name); }, "EC: 5"},
      {"link to /dev/zero", [](const std::string& name) { symlink("/dev/zero", name.c_str()); },
       "EC: 5"},
      {"link to /dev/null", [](const std::string& name) { symlink("/dev/null", name.c_str()); },
       "EC: 5"},
  };
  for (const auto& kind : kinds) {
    // Under the contents file's name, under the issue file's (ZYRAN.01 is catalogued and
    // gives issue 1, whose issue file is ZYRAN.001), and in lower case, which the opening
    // finds by its match in any case.
    const struct {
      const char* issue;
      const char* contents;
      const char* entry;
    } places[] = {
        {"ZYRAN.001", "", "ZYRAN_C.001"},
        {"ZYRAN.01", "ZYRAN_C.001", "ZYRAN.001"},
        {"ZYRAN.001", "", "zyran_c.001"},
    };
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(kind.kind) + " as " + place.entry);
      FixtureDir dir;
      const ChildResult child = RunInChild([&] {
        MakeIssue(dir, place.issue, place.contents);
        kind.make(place.entry);
        ProgramRun run;
        run.host.Press(kEnter);
        return Outcome(run);
      });
      EXPECT_TRUE(child.ended) << "the program hung opening the issue";
      EXPECT_EQ(child.text, kind.outcome);
    }
  }
}

TEST(HostileFolders, TheSearchOffersNoEntryThatIsNotAFile) {
  FixtureDir dir;
  MakeFifo("ZYRAN.001");
  MakeSocket("ZYRAN.002");
  MakeDangling("ZYRAN.003");
  MakeLoop("ZYRAN.004");
  fs::create_directory("ZYRAN.005");
  symlink("/dev/zero", "ZYRAN.006");
  dir.WriteLines("ZYRAN.007", {"%ISSUE_ID The only file"});
  symlink("ZYRAN.007", "ZYRAN.008");  // a link to a file is that file
  const ChildResult child = RunInChild([] {
    ProgramRun run;
    run.host.Press(kEsc);
    run.Run();
    const FrameCopy& menu = run.host.screens.at(0);
    std::string rows;
    for (int row = 8; row <= 10; ++row) rows += RowTrimmed(menu, row).substr(0, 26) + "\n";
    return rows;
  });
  ASSERT_TRUE(child.ended) << "the program hung building the catalogue";
  EXPECT_EQ(child.text, "ZYRAN.007    The only file\nZYRAN.008    The only file\n\n");
}

TEST(HostileFolders, AFileThatGoesOrTurnsIntoAFifoWhileAMenuIsUpEndsWithItsNumber) {
  const struct {
    const char* what;
    int enters;                                   // 1 opens the issue, 2 also its article
    std::function<void(std::size_t key)> at_key;  // changes the folder at a key wait
    const char* outcome;
  } cases[] = {
      {"deleted at the issue menu", 1,
       [](std::size_t key) {
         if (key == 0) fs::remove("ZYRAN.001");
       },
       "EC: 2"},
      {"deleted at the article menu", 2,
       [](std::size_t key) {
         if (key == 1) fs::remove("ZYRAN.001");
       },
       "EC: 2"},
      {"contents deleted at the issue menu", 1,
       [](std::size_t key) {
         if (key == 0) fs::remove("ZYRAN_C.001");
       },
       "EC: 2"},
      {"replaced by a FIFO at the issue menu", 1,
       [](std::size_t key) {
         if (key != 0) return;
         fs::remove("ZYRAN.001");
         MakeFifo("ZYRAN.001");
       },
       "EC: 5"},
      {"replaced by a FIFO at the article menu", 2,
       [](std::size_t key) {
         if (key != 1) return;
         fs::remove("ZYRAN.001");
         MakeFifo("ZYRAN.001");
       },
       "EC: 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir dir;
    MakeIssue(dir, "ZYRAN.001", "ZYRAN_C.001");
    const ChildResult child = RunInChild([&] {
      ProgramRun run;
      run.host.Press(kEnter, c.enters);
      run.host.on_key_wait = c.at_key;
      return Outcome(run);
    });
    EXPECT_TRUE(child.ended) << "the program hung";
    EXPECT_EQ(child.text, c.outcome);
  }
}

// A terminal is the keyboard, not a file: the program must neither wait on it for lines
// nor take it as its controlling terminal.
TEST(HostileFolders, ATerminalUnderTheContentsNameIsRefusedAndNotTaken) {
  const struct {
    const char* what;
    bool controlling;  // the child has the terminal as its controlling one, reached as /dev/tty
    const char* outcome;
  } cases[] = {
      {"/dev/tty", true, "EC: 5, no terminal taken"},
      {"a terminal device", false, "EC: 5, no terminal taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir dir;
    MakeIssue(dir, "ZYRAN.001", "");
    const ChildResult child = RunInChild([&]() -> std::string {
      if (setsid() < 0) return "no session";
      const std::string slave = OpenPseudoTerminal();
      if (slave.empty()) return "no pseudo-terminal";
      if (c.controlling) {
        if (open(slave.c_str(), O_RDWR) < 0) return "no controlling terminal";
        symlink("/dev/tty", "ZYRAN_C.001");
      } else {
        symlink(slave.c_str(), "ZYRAN_C.001");
      }
      ProgramRun run;
      run.host.Press(kEnter);
      std::string outcome = Outcome(run);
      // Without a controlling terminal before the run, there must be none after it.
      const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK);
      const bool has_tty = tty >= 0;
      if (tty >= 0) close(tty);
      return outcome + (has_tty == c.controlling ? ", no terminal taken" : ", terminal taken");
    });
    EXPECT_TRUE(child.ended) << "the program read the terminal as a file";
    EXPECT_EQ(child.text, c.outcome);
  }
}

TEST(HostileFolders, AnUnreadableFileEndsWithAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reading";
  FixtureDir dir;
  MakeIssue(dir, "ZYRAN.001", "ZYRAN_C.001");
  chmod("ZYRAN_C.001", 0);
  ProgramRun run;
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 5);
  EXPECT_EQ(ReportedCode(run.Now()), "EC: 5");
}

// ---------------------------------------------------------------------------------------
// Folders whose files are all there but hold what no issue should: the program shows them.

struct HostileFolderTest : ::testing::Test {
  FixtureDir dir;
  ProgramRun run;
};

// Names DOS could not hold are not offered, so they cannot stand for another issue's files:
// ZYRAN.0 and a TAB would have been read as issue 0.
TEST_F(HostileFolderTest, NamesDosCouldNotHoldAreNotListed) {
  for (const char* name : {"ZYRAN.0\t", "ZYRAN.0 ", "ZYRAN.0\x01", "ZYRAN.0\x7f", "ZYRAN.0;",
                           "ZYRAN.0*", "ZYRAN.0\x1b[", "ZYRAN.0\r", "ZYRAN.0\n"}) {
    dir.WriteLines(name, {"%ISSUE_ID Not a DOS name"});
  }
  dir.WriteLines("ZYRAN.000", {"%ISSUE_ID Issue zero"});
  dir.WriteLines("ZYRAN.0\xE9", {"%ISSUE_ID High bytes are DOS characters"});
  run.host.Press(kDown, 3);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& menu = run.Last();
  EXPECT_EQ(RowTrimmed(menu, 8), "ZYRAN.000    Issue zero");
  EXPECT_EQ(RowTrimmed(menu, 9), "ZYRAN.0\xE9     High bytes are DOS characters");
  EXPECT_EQ(menu.Attr(1, 9), 13);  // the selection stopped at the second and last entry
  EXPECT_EQ(RowTrimmed(menu, 10), "");
}

TEST_F(HostileFolderTest, OnlyTheFirstNinetyNineOfOneHundredFiftyMatchesAreCatalogued) {
  std::vector<std::string> names;
  for (int n = 0; n < 100; ++n)
    names.push_back("ZYRAN.0" + std::string(n < 10 ? "0" : "") + std::to_string(n));
  for (const char letter : std::string("ABCDE")) {
    for (char digit = '0'; digit <= '9'; ++digit)
      names.push_back(std::string("ZYRAN.0") + letter + digit);
  }
  ASSERT_EQ(names.size(), 150u);
  for (const std::string& name : names) dir.WriteLines(name, {"%ISSUE_ID Issue " + name.substr(6)});
  run.host.Press(kDown, 150);
  run.host.Press(kDown);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  // The search returns names in their upper-case order: ZYRAN.000 to ZYRAN.098 are kept.
  EXPECT_EQ(RowTrimmed(screens[0], 8), "ZYRAN.000    Issue 000");
  const FrameCopy& bottom = screens[150];
  for (int row = 8; row <= 14; ++row) {
    EXPECT_EQ(RowTrimmed(bottom, row),
              "ZYRAN.0" + std::to_string(84 + row) + "    Issue 0" + std::to_string(84 + row));
  }
  EXPECT_EQ(bottom.Attr(1, 14), 13);
  EXPECT_EQ(screens[151].text, bottom.text);  // Down on the 99th entry moves nothing
}

TEST_F(HostileFolderTest, GarbageAndNulBytesInEveryFileAreShownAsTheirBytes) {
  // The description, the contents and an article hold NULs and every other byte but the
  // line ends and 26; garbage (without 26, so that all of it is read) lies around them.
  std::string every_byte;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n' && b != 26 && b != '~') every_byte += static_cast<char>(b);
  }
  const std::string description = std::string("\0Bin\xFF\x01", 6) + "ary";
  dir.Write("ZYRAN.001", Garbage(3000, 1, true) + "\r%ISSUE_ID " + description + "%\r\n" +
                             Garbage(20000, 2, true) + "\r\nSTART 1;\r\n" + every_byte +
                             "\r\nEND 1;\r\n" + Garbage(20000, 3, true));
  dir.Write("ZYRAN_C.001", std::string("\0\0\0\0", 4) + "Nul\r\n" + Garbage(5000, 4, true));
  run.host.Press(kEnter);  // issue menu
  run.host.Press(kEnter);  // article menu: article 1
  run.host.Press(kPageDown);
  run.host.Press(kEsc);
  run.host.Press(kDown, 20);  // through contents lines of garbage
  run.host.Press(kEnter);
  run.host.Press(kEsc, 3);
  EXPECT_EQ(run.Run(), 0);
  const auto& screens = run.host.screens;
  for (std::size_t k = 0; k < description.size(); ++k) {
    EXPECT_EQ(screens[0].Char(14 + k, 8), static_cast<std::uint8_t>(description[k])) << k;
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(screens[1].Char(1 + k, 3), 0);
  EXPECT_EQ(RowText(screens[1], 3, 5, 7), "Nul");
  for (std::size_t k = 0; k < 80; ++k) {
    EXPECT_EQ(screens[2].Char(1 + k, 1), static_cast<std::uint8_t>(every_byte[k])) << k;
  }
  EXPECT_EQ(run.machine.dos.FreeMemory(), 100000);
}

TEST_F(HostileFolderTest, CharacterTwentySixEndsTheTextInTheMiddleOfALine) {
  dir.Write("ZYRAN.001",
            "%ISSUE_ID Half\x1a-told%\r\n");  // the catalogue reads up to the 26
  dir.Write("ZYRAN.002",
            "%ISSUE_ID Second%\r\nSTART 1;\r\nShown\r\nEND 1;\r\nSTART 2;\r\n"
            "Cut he\x1are\r\nEND 2;\r\n");
  dir.Write("ZYRAN_C.002", "One\r\nTw\x1ao\r\nThree\r\n");
  run.host.Press(kDown);
  run.host.Press(kEnter);
  run.host.Press(kDown, 2);  // the contents end at "Tw": there is no third entry
  run.host.Press(kUp);
  run.host.Press(kEnter);  // article 1: both markers were read
  run.host.Press(kEsc);
  run.host.Press(kDown);
  run.host.Press(kEnter);  // article 2: its END marker lies beyond the end of the text
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  EXPECT_EQ(RowTrimmed(screens[0], 8), "ZYRAN.001    Half");
  EXPECT_EQ(RowTrimmed(screens[4], 3), "One");
  EXPECT_EQ(RowTrimmed(screens[4], 4), "Tw");
  EXPECT_EQ(screens[4].Attr(1, 4), 13);
  EXPECT_EQ(RowTrimmed(screens[4], 5), "");
  EXPECT_EQ(RowTrimmed(screens[6], 1), "Shown");
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "");  // an empty article
}

TEST_F(HostileFolderTest, CrOnlyLfOnlyAndMixedLineEndsReadAlike) {
  const struct {
    const char* what;
    std::string issue, contents;
  } cases[] = {
      {"CR only", "%ISSUE_ID Ends%\rSTART 1;\ralpha\r\rgamma\rEND 1;\r", "One\rTwo\r"},
      {"LF only", "%ISSUE_ID Ends%\nSTART 1;\nalpha\n\ngamma\nEND 1;\n", "One\nTwo\n"},
      {"mixed", "%ISSUE_ID Ends%\r\nSTART 1;\nalpha\r\r\ngamma\nEND 1;\r", "One\r\nTwo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir one;
    one.Write("ZYRAN.001", c.issue);
    one.Write("ZYRAN_C.001", c.contents);
    ProgramRun r;
    r.host.Press(kEnter, 2);
    r.host.Press(kEsc);
    r.host.Press(kDown);
    EXPECT_EQ(r.Run(), std::nullopt);
    const auto& screens = r.host.screens;
    EXPECT_EQ(RowTrimmed(screens[0], 8), "ZYRAN.001    Ends");
    const FrameCopy& page = screens[2];
    EXPECT_EQ(RowTrimmed(page, 1), "alpha");
    EXPECT_EQ(RowTrimmed(page, 2), "");
    EXPECT_EQ(RowTrimmed(page, 3), "gamma");
    EXPECT_EQ(RowTrimmed(page, 4), "");
    EXPECT_EQ(RowText(page, 25, 1, 9), " ID Ends ");
    EXPECT_EQ(RowTrimmed(screens[4], 4), "Two");
    EXPECT_EQ(screens[4].Attr(1, 4), 13);
  }
}

TEST_F(HostileFolderTest, ATenMegabyteLineIsCutAndTheLinesAfterItRead) {
  const std::string huge(10'000'000, 'x');
  dir.Write("ZYRAN.001",
            "%ISSUE_ID " + huge + "\r\nSTART 1;\r\n" + huge + "\r\nafter\r\nEND 1;\r\n");
  dir.Write("ZYRAN_C.001", huge + "\r\nSecond entry\r\n");
  run.host.Press(kEnter, 2);
  std::int64_t free_in_pager = -1;
  run.host.on_key_wait = [&](std::size_t key) {
    if (key == 2) free_in_pager = run.machine.dos.FreeMemory();
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  EXPECT_EQ(RowTrimmed(screens[0], 8), "ZYRAN.001    " + std::string(60, 'x'));
  EXPECT_EQ(RowText(screens[1], 3), std::string(80, 'x'));
  EXPECT_EQ(RowTrimmed(screens[1], 4), "Second entry");
  // The article line keeps 255 characters, which run on over the next rows; row 2 is then
  // drawn over with the line after it.
  EXPECT_EQ(RowText(screens[2], 1), std::string(80, 'x'));
  EXPECT_EQ(RowTrimmed(screens[2], 2), "after");
  EXPECT_EQ(RowTrimmed(screens[2], 3), std::string(80, 'x'));
  EXPECT_EQ(RowTrimmed(screens[2], 4), std::string(15, 'x'));
  EXPECT_EQ(free_in_pager, 100000 - 256 - 6);
}

TEST_F(HostileFolderTest, AnArticleOfMoreThanFiveThousandLinesShowsItsFirstFiveThousand) {
  // 100,000 lines. A line number reaches 32,767, so article 1 has START on line 2 and END
  // on line 32,767; article 2's markers, on lines 40,000 and 100,001, are never reached.
  std::string issue = "%ISSUE_ID Long%\r\nSTART 1;\r\n";
  for (int line = 3; line <= 100'002; ++line) {
    if (line == 32'767) {
      issue += "END 1;\r\n";
    } else if (line == 40'000) {
      issue += "START 2;\r\n";
    } else if (line == 100'001) {
      issue += "END 2;\r\n";
    } else {
      issue += "L" + std::to_string(line) + "\r\n";
    }
  }
  dir.Write("ZYRAN.001", issue);
  dir.Write("ZYRAN_C.001", "Long one\r\nOut of reach\r\n");
  run.host.Press(kEnter, 2);
  run.host.Press(kPageDown, 300);
  run.host.Press(kDown);
  run.host.Press(kEsc);
  run.host.Press(kDown);
  run.host.Press(kEnter);
  std::int64_t free_in_pager = -1;
  run.host.on_key_wait = [&](std::size_t key) {
    if (key == 2) free_in_pager = run.machine.dos.FreeMemory();
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  EXPECT_EQ(RowTrimmed(screens[2], 1), "L3");
  // The last page: the 4,977th to the 5,000th line of the article, file lines 4,979 to 5,002.
  const FrameCopy& last_page = screens[2 + 300];
  EXPECT_EQ(RowTrimmed(last_page, 1), "L4979");
  EXPECT_EQ(RowTrimmed(last_page, 24), "L5002");
  EXPECT_EQ(screens[2 + 301].text, last_page.text);  // nothing beyond the 5,000th
  std::int64_t held = 0;
  for (int line = 3; line <= 5002; ++line) held += 1 + 1 + std::to_string(line).size();
  EXPECT_EQ(free_in_pager, 100000 - held);
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "");  // article 2: no marker in reach, nothing shown
}

TEST_F(HostileFolderTest, AFiftyMegabyteIssueIsReadWithoutBeingHeld) {
  // A sparse file: the description, then 50 MB of NULs on one line, then the article.
  WriteSparse("ZYRAN.001", "%ISSUE_ID Fifty megabytes%\r\n", 50'000'000,
              "\r\nSTART 1;\r\nfirst\r\nsecond\r\nEND 1;\r\n");
  dir.Write("ZYRAN_C.001", "Big one\r\n");
  run.host.Press(kEnter, 2);
  std::int64_t free_in_pager = -1;
  run.host.on_key_wait = [&](std::size_t key) {
    if (key == 2) free_in_pager = run.machine.dos.FreeMemory();
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.host.screens[0], 8), "ZYRAN.001    Fifty megabytes");
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "first");
  EXPECT_EQ(RowTrimmed(run.Last(), 2), "second");
  // Only the two lines of the article are held.
  EXPECT_EQ(free_in_pager, 100000 - 6 - 7);
}

TEST_F(HostileFolderTest, ADirectoryUnderAnIssueNameIsNotListed) {
  fs::create_directory("ZYRAN.005");
  dir.WriteLines("ZYRAN.001", kArticleIssue);
  run.host.Press(kDown);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.Last(), 8), "ZYRAN.001    Plain issue");
  EXPECT_EQ(RowTrimmed(run.Last(), 9), "");
}

TEST_F(HostileFolderTest, MixedCaseNamesOpenAsTheirIssue) {
  dir.WriteLines("Zyran.001", kArticleIssue);
  dir.WriteLines("zYRAN_c.001", {"Article one"});
  run.host.Press(kEnter, 2);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.host.screens[0], 8), "ZYRAN.001    Plain issue");
  EXPECT_EQ(RowTrimmed(run.host.screens[1], 3), "Article one");
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "First line.");
}

// Files cut short or replaced between the catalogue and the opening: a short article or
// another one, never a crash.
TEST_F(HostileFolderTest, AFileChangedWhileAMenuIsUpShowsWhatIsThereNow) {
  const struct {
    const char* what;
    std::size_t at_key;  // 0: the issue menu, 1: the article menu
    std::string now;     // the issue file's bytes from then on
    const char* row1;
    const char* row2;
  } cases[] = {
      {"truncated to nothing at the issue menu", 0, "", "", ""},
      {"cut after the first line at the article menu", 1, "%ISSUE_ID x%\r\nSTART 1;\r\nFirst",
       "First", ""},
      {"replaced at the issue menu", 0, "START 1;\r\nAnother\r\nEND 1;\r\n", "Another", ""},
      {"replaced at the article menu", 1, "%ISSUE_ID x%\r\nSTART 1;\r\nOther\r\ntext\r\n", "Other",
       "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir one;
    MakeIssue(one, "ZYRAN.001", "ZYRAN_C.001");
    ProgramRun r;
    r.host.Press(kEnter, 2);
    r.host.Press(kPageDown);
    r.host.Press(kEsc, 3);
    r.host.on_key_wait = [&](std::size_t key) {
      if (key != c.at_key) return;
      one.Write("ZYRAN.001.new", c.now);
      fs::rename("ZYRAN.001.new", "ZYRAN.001");
    };
    EXPECT_EQ(r.Run(), 0);
    const FrameCopy& page = r.host.screens.at(2);
    EXPECT_EQ(RowTrimmed(page, 1), c.row1);
    EXPECT_EQ(RowTrimmed(page, 2), c.row2);
    EXPECT_EQ(RowTrimmed(page, 3), "");
    EXPECT_EQ(r.machine.dos.FreeMemory(), 100000);
  }
}

TEST_F(HostileFolderTest, RawEscapeSequencesInAnArticleAreCellsOfTheirBytes) {
  // Sequences that would clear, recolour, retitle, switch screens or ring a terminal.
  const std::string raw =
      "\x1b[2J\x1b[H\x1b[31;1mred\x1b[0m\x1b]0;pwned\x07\x1b[?1049h\x9b"
      "6n\x1bP1$r\x1b\\\x08\x7f\x1b"
      "c";
  dir.WriteLines("ZYRAN.001", {"%ISSUE_ID Escapes%", "START 1;", raw, "after", "END 1;"});
  dir.WriteLines("ZYRAN_C.001", {"Raw"});
  run.host.Press(kEnter, 2);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& page = run.Last();
  for (std::size_t k = 0; k < raw.size(); ++k) {
    EXPECT_EQ(page.Char(1 + k, 1), static_cast<std::uint8_t>(raw[k])) << k;
    EXPECT_EQ(page.Attr(1 + k, 1), 7) << k;
  }
  EXPECT_EQ(RowTrimmed(page, 2), "after");
  EXPECT_EQ(RowText(page, 25, 1, 12), " ID Escapes ");
}

}  // namespace
}  // namespace rivex

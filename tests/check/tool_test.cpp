// build/rivex-check as its users run it: what it prints, in which form, with which exit
// status, and that it leaves every folder as it found it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/messages/message_text.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tools/check/findings.h"

namespace rivex {
namespace {

using testing::Quoted;

namespace fs = std::filesystem;

const std::string kTool = std::string(RIVEX_BINARY_DIR) + "/rivex-check";
const fs::path kSource = RIVEX_SOURCE_DIR;

struct Ran {
  std::string out, err;
  int status = -1;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with `args` in the folder `cwd`.
Ran RunTool(const std::string& args, const fs::path& cwd = kSource) {
  testing::TempDir scratch;  // for the error output
  const fs::path err = scratch.path() / "err";
  Ran ran;
  const std::string command = "cd " + Quoted(cwd.string()) + " && " + Quoted(kTool) + " " + args +
                              " 2>" + Quoted(err.string());
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) ran.out.append(buf, n);
    const int status = pclose(p);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ran.err = ReadAll(err);
  return ran;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ToolTest, TheSampleMagazineHasNothingToFind) {
  const Ran ran = RunTool("examples");
  EXPECT_EQ(ran.out, "nothing found in 3 issues\n");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(RunTool("", kSource / "examples").out, "nothing found in 3 issues\n");
}

// The fixture folder that gets everything wrong, and what is said of it, word for word.
TEST(ToolTest, TheBrokenFolderGivesItsFindings) {
  const Ran ran = RunTool("tests/check/broken");
  EXPECT_EQ(ran.out, ReadAll(kSource / "tests/check/broken-findings.txt"));
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.status, 1);
}

TEST(ToolTest, TheBrokenFolderHasEveryKindOfFindingButThoseOfWholeFolders) {
  std::set<std::string> kinds;
  const std::regex kind_field("\"kind\":\"([a-z-]+)\"");
  for (const std::string& line : LinesOf(RunTool("--json tests/check/broken").out)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, kind_field)) << line;
    kinds.insert(m[1]);
  }
  // An empty folder, one of more than 99 issues, and a file only a user without the right
  // to read it meets: each has its own test.
  const std::set<std::string> elsewhere = {"no-issues", "too-many-issues", "unreadable-issue"};
  for (const FindingKind kind : FindingKinds()) {
    const std::string name(KindName(kind));
    EXPECT_NE(kinds.contains(name), elsewhere.contains(name)) << name;
  }
}

TEST(ToolTest, JsonLinesSayTheSameFindings) {
  const Ran text = RunTool("tests/check/broken");
  const Ran json = RunTool("--json tests/check/broken");
  EXPECT_EQ(json.status, 1);
  std::vector<std::string> said = LinesOf(text.out);
  said.pop_back();  // the summary, which JSON leaves out
  const std::vector<std::string> objects = LinesOf(json.out);
  ASSERT_EQ(objects.size(), said.size());
  const std::regex object(
      "\\{\"file\":\"([^\"]+)\",\"line\":(null|[0-9]+),\"severity\":\"(error|warning)\","
      "\"kind\":\"[a-z-]+\",\"message\":\"((?:[^\"\\\\]|\\\\.)*)\"\\}");
  for (std::size_t k = 0; k < objects.size(); ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(objects[k], m, object)) << objects[k];
    const std::string where = m[1].str() + (m[2] == "null" ? "" : ":" + m[2].str());
    std::string message = m[4];
    message = std::regex_replace(message, std::regex("\\\\\""), "\"");
    EXPECT_EQ(where + ": " + m[3].str() + ": " + message, said[k]);
  }
}

TEST(ToolTest, NamedFilesAreCheckedWithTheirIssues) {
  const Ran ran = RunTool("tests/check/broken/ZYRAN.003 tests/check/broken/ZYRAN_C.007");
  EXPECT_EQ(
      ran.out,
      "tests/check/broken/ZYRAN.003:1: warning: the first line that holds \"%ISSUE\" is the "
      "\"%ISSUE_ID\" line, so the pager's status row shows \"ID Third issue, with no title \" "
      "as the title: put a \"%ISSUE\" title line before it\n"
      "tests/check/broken/ZYRAN.007:2: warning: the \"%ISSUE_ID\" line gives an empty "
      "description: the issue menu shows none\n"
      "tests/check/broken/ZYRAN_C.003:1: warning: the lines of this file end in a lone CR; "
      "the reader ends a line there too, but a DOS text file's lines end in CR LF\n"
      "3 warnings in 2 issues\n");
  EXPECT_EQ(ran.status, 1);
}

// A listing of a folder, with every file's size, time and a hash of its bytes.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::uint64_t hash = 14695981039346656037ull;
    if (entry.is_regular_file()) {
      for (const char c : ReadAll(entry.path()))
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    struct stat st {};
    stat(entry.path().c_str(), &st);
    listing[entry.path().string()] =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(hash);
  }
  return listing;
}

TEST(ToolTest, WritesNothing) {
  testing::TempDir cwd;
  const fs::path broken = kSource / "tests/check/broken", examples = kSource / "examples";
  const auto broken_before = Listing(broken), examples_before = Listing(examples);
  EXPECT_EQ(RunTool(Quoted(broken.string()) + " " + Quoted(examples.string()), cwd.path()).status,
            1);
  EXPECT_EQ(RunTool("--json " + Quoted(broken.string()), cwd.path()).status, 1);
  EXPECT_EQ(Listing(broken), broken_before);
  EXPECT_EQ(Listing(examples), examples_before);
  EXPECT_TRUE(fs::is_empty(cwd.path()));
}

TEST(ToolTest, ExitStatusTwoForUsageErrorsAndWhatCannotBeRead) {
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"--bogus",
       "rivex-check: unknown option '--bogus'\nusage: rivex-check [--json] [--] [DIR | FILE...]\n"
       "       rivex-check -h | --help | --version\n"},
      {"no-such-folder", "rivex-check: 'no-such-folder': No such file or directory\n"},
      {"README.md",
       "rivex-check: 'README.md' is neither an issue file (ZYRAN.0nn) nor a contents file "
       "(ZYRAN_C.0nn)\n"},
      {"''",
       "rivex-check: an empty path names no folder or file\nusage: rivex-check [--json] "
       "[--] [DIR | FILE...]\n       rivex-check -h | --help | --version\n"},
  };
  for (const auto& c : cases) {
    const Ran ran = RunTool(c.args);
    EXPECT_EQ(ran.status, 2) << c.args;
    EXPECT_EQ(ran.out, "") << c.args;
    EXPECT_EQ(ran.err, c.err) << c.args;
  }
}

TEST(ToolTest, HelpAndVersion) {
  const Ran help = RunTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: rivex-check [--json] [--] [DIR | FILE...]\n", 0), 0u);
  EXPECT_NE(help.out.find("JSON Lines"), std::string::npos);
  const Ran version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("rivex-check, for Rivex 1.O1\nbuild ", 0), 0u);
}

// Every byte the tool writes is printable UTF-8 or a line end.
bool OnlyVisibleLines(const std::string& out) {
  for (const std::string& line : LinesOf(out)) {
    if (VisibleText(line) != line) return false;
  }
  return true;
}

// A folder and a file named with bytes a terminal obeys or chokes on: a retitle and a
// clear, and the one-byte CSI 9Bh. Nothing of them reaches stdout or stderr raw, and every
// JSON line is a valid object of valid UTF-8.
TEST(ToolTest, NamesWithControlBytesAreShownNotObeyed) {
  testing::TempDir dir;
  const std::string folder = "mag\x1b]0;title\x07\x1b[2J";
  fs::create_directory(folder);
  dir.Write(folder + "/ZYRAN.001", "%ISSUE_ID No contents\r\n");
  dir.Write(folder + "/ZYRAN.0\x9b" + "1", "%ISSUE_ID Named otherwise\r\n");
  const std::regex object(
      "\\{\"file\":\"((?:[^\"\\\\]|\\\\.)*)\",\"line\":(null|[0-9]+),\"severity\":\"(error|"
      "warning)\",\"kind\":\"[a-z-]+\",\"message\":\"((?:[^\"\\\\]|\\\\.)*)\"\\}");
  const std::string shown_folder = "mag?]0;title??[2J";
  for (const std::string& args :
       {Quoted(folder), "--json " + Quoted(folder), Quoted(folder + "/ZYRAN.001"),
        "--json " + Quoted(folder + "/ZYRAN.0\x9b" + "1")}) {
    const Ran ran = RunTool(args, dir.path());
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_TRUE(OnlyVisibleLines(ran.out)) << ran.out;
    EXPECT_NE(ran.out.find(shown_folder + "/ZYRAN."), std::string::npos) << ran.out;
    if (args.starts_with("--json")) {
      for (const std::string& line : LinesOf(ran.out)) {
        EXPECT_TRUE(std::regex_match(line, object)) << line;
      }
    }
  }
  // The name that is no number shows its byte as U+FFFD, in the path and in the message.
  const Ran named = RunTool(Quoted(folder + "/ZYRAN.0\x9b" + "1"), dir.path());
  EXPECT_NE(named.out.find(shown_folder + "/ZYRAN.0\xef\xbf\xbd" + "1: error: the extension \"0" +
                           "\xef\xbf\xbd" + "1\" is not a number"),
            std::string::npos)
      << named.out;
  // What cannot be read is named on stderr as visibly.
  for (const std::string& missing : {folder + "/gone", folder + "/ZYRAN.0\x9b" + "9"}) {
    const Ran ran = RunTool(Quoted(missing), dir.path());
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(OnlyVisibleLines(ran.err)) << ran.err;
    EXPECT_EQ(ran.err.rfind("rivex-check: '" + shown_folder + "/", 0), 0u) << ran.err;
  }
}

// A FIFO would hold the tool until a writer came, a device may never end: a FILE named on
// the command line that is no regular file is refused at once, with status 2, as a path
// that cannot be read is.
TEST(ToolTest, AFileThatIsNoRegularFileIsRefused) {
  testing::TempDir dir;
  fs::create_directory("mag");
  dir.Write("mag/ZYRAN_C.001", "One\r\n");
  ASSERT_EQ(mkfifo("mag/ZYRAN.001", 0600), 0);
  fs::create_symlink("/dev/zero", "mag/ZYRAN.002");
  fs::create_symlink("/dev/null", "mag/ZYRAN_C.003");
  for (const char* name : {"mag/ZYRAN.001", "mag/ZYRAN.002", "mag/ZYRAN_C.003"}) {
    const Ran ran = RunTool(std::string("--json ") + name + " mag/ZYRAN_C.001", dir.path());
    EXPECT_EQ(ran.status, 2) << name;
    EXPECT_EQ(ran.out, "") << name;
    EXPECT_EQ(ran.err, "rivex-check: '" + std::string(name) + "': not a regular file\n");
  }
}

// The peak memory of the tool run on `args` in `cwd`, in KiB.
long PeakKib(const std::vector<std::string>& args, const fs::path& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kTool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 1 ? usage.ru_maxrss : -1;
}

// The reader holds bounded lines of an issue of any size, and so does the check: a 256 MiB
// issue is read in far less memory than its size.
TEST(ToolTest, AHugeIssueIsCheckedInBoundedMemory) {
  testing::TempDir dir;
  dir.Write("ZYRAN_C.001", "One\r\n");
  dir.Write("ZYRAN.001", "");
  fs::resize_file("ZYRAN.001", 256u << 20);  // a hole: no disk is taken
  const long kib = PeakKib({"."}, dir.path());
  ASSERT_GT(kib, 0);
  EXPECT_LT(kib, 96 * 1024) << "KiB at the peak";
}

}  // namespace
}  // namespace rivex

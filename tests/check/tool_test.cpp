// build/rivex-check as its users run it: what it prints, in which form, with which exit
// status, and that it leaves every folder as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  for (const FindingKind& kind : FindingKinds()) {
    EXPECT_NE(kinds.contains(std::string(kind.kind)), elsewhere.contains(std::string(kind.kind)))
        << kind.kind;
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
       "rivex-check: unknown option '--bogus'\nusage: rivex-check [--json] [DIR | FILE...]\n"},
      {"no-such-folder", "rivex-check: 'no-such-folder': No such file or directory\n"},
      {"README.md",
       "rivex-check: 'README.md' is neither an issue file (ZYRAN.0nn) nor a contents file "
       "(ZYRAN_C.0nn)\n"},
      {"''",
       "rivex-check: an empty path names no folder or file\nusage: rivex-check [--json] "
       "[DIR | FILE...]\n"},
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
  EXPECT_EQ(help.out.rfind("usage: rivex-check [--json] [DIR | FILE...]\n", 0), 0u);
  EXPECT_NE(help.out.find("JSON Lines"), std::string::npos);
  const Ran version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("rivex-check, for Rivex 1.O1\nbuild ", 0), 0u);
}

}  // namespace
}  // namespace rivex

// --draw: ANSI art drawn as the title art is, without its SAUCE record. The built-in art
// drawn so gives the screens the menus draw around their lists.
#include "hosts/shot/ansi_art.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shot/shot_tool.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace testing;

const std::string kAssets = std::string(RIVEX_SOURCE_DIR) + "/assets";

// A SAUCE record of 128 bytes whose comment count is `comments`.
std::string Sauce(int comments) {
  std::string record = "SAUCE00" + std::string(121, ' ');
  record[104] = static_cast<char>(comments);
  return record;
}

TEST(AnsiArt, TheSauceRecordAndWhatFollowsCharacter26AreLeftOut) {
  const std::string art = "\x1b[1;31mred\x1b[0m\r\n";
  const std::string comment = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
  const struct {
    std::string file;
    std::string drawn;
  } cases[] = {
      {art, art},
      {art + "\x1a" + "anything at all", art},
      {art + "\x1a" + Sauce(0), art},
      {art + Sauce(0), art},                     // a record without the 26 before it
      {art + "\x1a" + comment + Sauce(2), art},  // with its comment block
      {art + comment + Sauce(2), art},
      {"SAUCE00 is a word here", "SAUCE00 is a word here"},  // too short to be a record
      {"\x1a" + art, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DrawnPartOfArt(c.file), c.drawn) << c.file;
}

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(rows.size(), 25u);
  rows.resize(25);
  return rows;
}

// The art behind the issue menu covers rows 1 to 5 and 16 to 24; the menu draws rows 6 to
// 14 and 16. Everywhere else the menu's screen is the art's, colour for colour.
TEST(AnsiArt, TheBuiltInArtDrawsWhatTheMenusShowAroundTheirLists) {
  TempDir dir;
  const struct {
    const char* art;
    const char* keys;
    int first_menu_row, last_menu_row;  // 1-based, inclusive
  } cases[] = {
      {"issue_art.ans", "", 6, 16},
      {"article_art.ans", "Enter", 1, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.art);
    ASSERT_EQ(RunShotTool({"--draw", kAssets + "/" + c.art, "--ansi", "art.ans"}).status, 0);
    ASSERT_EQ(RunShotTool({"--dir", kExamples, "--keys", c.keys, "--ansi", "menu.ans"}).status, 0);
    const std::vector<std::string> art = Rows(FileText("art.ans"));
    const std::vector<std::string> menu = Rows(FileText("menu.ans"));
    int compared = 0;
    for (int row = 1; row <= 25; ++row) {
      if (row >= c.first_menu_row && row <= c.last_menu_row) continue;
      EXPECT_EQ(art[row - 1], menu[row - 1]) << "row " << row;
      ++compared;
    }
    EXPECT_GT(compared, 10);
  }
  // The issue art leaves the rows of the list blank for it.
  ASSERT_EQ(RunShotTool({"--draw", kAssets + "/issue_art.ans", "--text", "art.txt"}).status, 0);
  const std::vector<std::string> text = Rows(FileText("art.txt"));
  for (int row = 6; row <= 15; ++row) EXPECT_EQ(text[row - 1], std::string(80, ' ')) << row;
  EXPECT_NE(text[0], std::string(80, ' '));
}

TEST(AnsiArt, ArtWithASauceRecordDrawsAsWithoutIt) {
  TempDir dir;
  const std::string art = FileText(kAssets + "/issue_art.ans");
  dir.Write("signed.ans", art + "\x1a" + "COMNT" + std::string(64, '\x1b') + Sauce(1));
  ASSERT_EQ(RunShotTool({"--draw", "signed.ans", "--png", "signed.png"}).status, 0);
  ASSERT_EQ(RunShotTool({"--draw", kAssets + "/issue_art.ans", "--png", "plain.png"}).status, 0);
  EXPECT_EQ(FileText("signed.png"), FileText("plain.png"));

  const ToolRun missing = RunShotTool({"--draw", "missing.ans", "--png", "missing.png"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.ans: No such file"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists("missing.png"));
}

// The file to draw is opened as the reader opens its files: only a regular file, and only
// one of at most kMostArtBytes, is read; a FIFO, a device or a folder is refused at once.
TEST(AnsiArt, OnlyARegularFileOfBoundedSizeIsDrawn) {
  TempDir dir;
  ASSERT_EQ(mkfifo("pipe.ans", 0600), 0);
  std::filesystem::create_directory("folder.ans");
  dir.Write("over.ans", std::string(kMostArtBytes + 1, 'x'));
  const struct {
    std::string file, says;
  } refused[] = {
      {"pipe.ans", "rivex-shot: pipe.ans: not a regular file\n"},
      {"/dev/zero", "rivex-shot: /dev/zero: not a regular file\n"},
      {"folder.ans", "rivex-shot: folder.ans: not a regular file\n"},
      {"over.ans", "rivex-shot: over.ans: larger than 1 MiB\n"},
  };
  for (const auto& c : refused) {
    const ToolRun run = RunShotTool({"--draw", c.file, "--text", "out.txt"}, 60);
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_EQ(run.err, c.says);
    EXPECT_FALSE(std::filesystem::exists("out.txt")) << c.file;
  }
  // A file of the largest size is drawn: rows of text, the last rows of it on the screen.
  std::string largest;
  for (int row = 0; largest.size() < kMostArtBytes; ++row)
    largest += "row " + std::to_string(row) + "\r\n";
  largest.resize(kMostArtBytes);
  dir.Write("largest.ans", largest);
  ASSERT_EQ(RunShotTool({"--draw", "largest.ans", "--text", "out.txt"}, 60).status, 0);
  EXPECT_NE(FileText("out.txt").find("row "), std::string::npos);
}

}  // namespace
}  // namespace rivex

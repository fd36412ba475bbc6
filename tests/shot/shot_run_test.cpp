// Whole runs of rivex-shot: when the picture is taken (settled, --at-end, --after,
// --every-frame) and the runs that must write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/encode/png_file.h"
#include "hosts/look/cp437.h"
#include "shot/shot_tool.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace testing;

const std::filesystem::path kGolden =
    std::filesystem::path(RIVEX_SOURCE_DIR) / "tests/encode/golden";

Image Png(const std::filesystem::path& path) {
  std::string error;
  std::optional<Image> image = ReadPng(path.string(), &error);
  EXPECT_TRUE(image) << error;
  return image ? *image : Image();
}

int Brightest(const Image& image) {
  int most = 0;
  for (const Rgb& p : image.pixels) most = std::max({most, int{p.r}, int{p.g}, int{p.b}});
  return most;
}

std::vector<std::string> Numbered(const std::string& stem, const std::string& ext, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", i);
    names.push_back(stem + "-" + digits + ext);
  }
  return names;
}

// With no keys the run is the start-up and the issue menu fading in: one picture for each
// step of the fade that shows something new, from black to the menu's full colours.
TEST(ShotRun, EveryFrameGivesTheFadeAsSixtyFourPictures) {
  TempDir dir;
  const ToolRun run = RunShotTool({"--dir", kExamples, "--every-frame", "--png", "fade.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(FilesIn(dir.path()), Numbered("fade", ".png", 64));
  EXPECT_NE(run.out.find("64 pictures"), std::string::npos) << run.out;
  // Picture k is the palette after k - 1 steps: its brightest dot is k - 1 of 63.
  std::vector<Image> pictures;
  for (const std::string& name : Numbered("fade", ".png", 64)) pictures.push_back(Png(name));
  for (int k = 1; k <= 64; ++k) {
    EXPECT_EQ(Brightest(pictures[k - 1]), Expand6To8(static_cast<std::uint8_t>(k - 1))) << k;
  }
  // The last is the screen a single shot takes.
  ASSERT_EQ(RunShotTool({"--dir", kExamples, "--png", "menu.png"}).status, 0);
  EXPECT_TRUE(Png("menu.png") == pictures.back());

  // The numbers are the same whatever the format: a fade in text is one screen 64 times.
  std::filesystem::remove_all(dir.path() / "text");
  std::filesystem::create_directory(dir.path() / "text");
  ASSERT_EQ(RunShotTool({"--dir", kExamples, "--every-frame", "--text", "text/fade.txt"}).status,
            0);
  EXPECT_EQ(FilesIn(dir.path() / "text"), Numbered("fade", ".txt", 64));
}

// Esc at the issue menu: the menu fades out, the logo in and out, the farewell screen in.
// Every frame of that is kept, the logo among them, and the last is the screen left.
TEST(ShotRun, EveryFrameOfTheFarewellShowEndsWithTheScreenItLeaves) {
  TempDir dir;
  const ToolRun run =
      RunShotTool({"--dir", kExamples, "--keys", "Esc", "--every-frame", "--png", "f.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> files = FilesIn(dir.path());
  ASSERT_GT(files.size(), 4u * 63);
  EXPECT_EQ(files, Numbered("f", ".png", static_cast<int>(files.size())));
  const Image logo = Png(kGolden / "logo.png");
  EXPECT_EQ(std::ranges::count_if(files, [&](const std::string& f) { return Png(f) == logo; }), 1);
  EXPECT_TRUE(Png(files.back()) == Png(kGolden / "farewell.png"));
}

// --at-end types Esc until the program ends, from as deep as the pager: the farewell
// screen with the cursor in its corner, as the program leaves it.
TEST(ShotRun, AtEndShowsTheScreenTheProgramLeaves) {
  TempDir dir;
  ASSERT_EQ(RunShotTool(
                {"--dir", kExamples, "--keys", "Enter,Enter,PgDn", "--at-end", "--png", "end.png"})
                .status,
            0);
  EXPECT_TRUE(Png("end.png") == Png(kGolden / "farewell.png"));
  ASSERT_EQ(RunShotTool({"--dir", kExamples, "--at-end", "--text", "end.txt"}).status, 0);
  const std::string text = FileText("end.txt");
  EXPECT_NE(text.find("\nRivex v1.O1" + std::string(69, ' ') + "\nCoded by Quelder"),
            std::string::npos);
}

// --after: the screen so long after the last key; two and a half seconds after Esc the logo
// stands at its full colours.
TEST(ShotRun, AfterShowsTheScreenThatLongAfterTheLastKey) {
  TempDir dir;
  ASSERT_EQ(
      RunShotTool({"--dir", kExamples, "--keys", "Esc", "--after", "2500", "--png", "logo.png"})
          .status,
      0);
  EXPECT_TRUE(Png("logo.png") == Png(kGolden / "logo.png"));
  // A moment after the program has settled is the settled screen.
  ASSERT_EQ(RunShotTool({"--dir", kExamples, "--after", "60000", "--png", "late.png"}).status, 0);
  ASSERT_EQ(RunShotTool({"--dir", kExamples, "--png", "menu.png"}).status, 0);
  EXPECT_TRUE(Png("late.png") == Png("menu.png"));
}

// Runs that fail: a clear message, status 1, and no file written or changed, not even one
// of the numbered files of --every-frame.
TEST(ShotRun, ARunThatFailsSaysWhyAndWritesNothing) {
  TempDir dir;
  std::filesystem::create_directory("empty");
  std::filesystem::create_directory("broken");
  // An issue without its contents file: opening it ends the program with DOS error 2.
  dir.Write("broken/ZYRAN.001", "%ISSUE_ID no contents\r\n");
  std::filesystem::create_directory("out");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--dir", "empty", "--png", "out/a.png"}, "holds no issue"},
      {{"--dir", "empty", "--keys", "Enter,Enter", "--every-frame", "--png", "out/a.png"},
       "holds no issue"},
      {{"--dir", "no-such-folder", "--png", "out/a.png"}, "no-such-folder"},
      {{"--dir", kExamples, "--keys", "Esc,Down,Enter", "--png", "out/a.png"},
       "at key 1 of 3 (Esc), with the farewell show; Down, Enter could not be typed"},
      {{"--dir", kExamples, "--keys", "Esc,Down", "--every-frame", "--text", "out/a.txt"},
       "Down could not be typed"},
      {{"--dir", "broken", "--keys", "Enter,Down", "--ansi", "out/a.ans"},
       "with exit code 2 and its error report"},
      {{"--dir", kExamples, "--png", "no-such-folder/a.png"}, "no-such-folder/a.png: No such file"},
      {{"--dir", kExamples, "--every-frame", "--png", "no-such-folder/a.png"},
       "no-such-folder/a-0001.png: No such file"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunShotTool(c.args);
    EXPECT_EQ(run.status, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(FilesIn("out").empty()) << c.says;
  }

  // A file already there stays as it was.
  dir.Write("out/a.png", "the old picture");
  EXPECT_EQ(RunShotTool({"--dir", kExamples, "--keys", "Esc,Esc", "--png", "out/a.png"}).status, 1);
  EXPECT_EQ(FileText("out/a.png"), "the old picture");
  EXPECT_EQ(FilesIn("out"), std::vector<std::string>{"a.png"});
}

// A script that ends the program with its last key is no early end: the picture is the
// screen the program leaves, here the error report.
TEST(ShotRun, AScriptThatEndsTheProgramWithItsLastKeyShowsWhatItLeaves) {
  TempDir dir;
  dir.Write("ZYRAN.001", "%ISSUE_ID no contents\r\n");
  const ToolRun run = RunShotTool({"--keys", "Enter", "--text", "report.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(FileText("report.txt").find("EC: 2"), std::string::npos) << FileText("report.txt");
}

// Folder and file names, and key names, with bytes a terminal would obey (a retitle, a
// clear, the one-byte CSI 9Bh) are shown in the messages, never sent raw.
TEST(ShotRun, NamesWithControlBytesAreShownNotObeyed) {
  TempDir dir;
  const std::string hostile = "mag\x1b]0;title\x07\x1b[2J";
  std::filesystem::create_directory(hostile);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"--dir", hostile, "--png", "a.png"}, 1, "mag?]0;title??[2J"},
      {{"--dir",
        "gone\x9b"
        "2J",
        "--png", "a.png"},
       1,
       "gone\xef\xbf\xbd"
       "2J"},
      {{"--draw", hostile + "/art\x9b.ans", "--png", "a.png"},
       1,
       "mag?]0;title??[2J/art\xef\xbf\xbd.ans"},
      {{"--dir", kExamples, "--png", hostile + "/x/a.png"}, 1, "mag?]0;title??[2J/x/a.png"},
      {{"--keys", "\x1b[2J", "--png", "a.png"}, 2, "unknown key name \"?[2J\""},
      {{"--png", "a.png",
        "\x9b"
        "2J"},
       2,
       "unknown argument \"\xef\xbf\xbd"
       "2J\""},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunShotTool(c.args);
    EXPECT_EQ(run.status, c.status) << c.says;
    EXPECT_TRUE(OnlyVisibleLines(run.err)) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// A script of thousands of keys that the program ends early is named by its first keys
// and the count of the rest.
TEST(ShotRun, TheKeysLeftOverAreCutWithACount) {
  TempDir dir;
  std::string keys = "Esc";
  for (int k = 0; k < 2000; ++k) keys += ",Down";
  const ToolRun run = RunShotTool({"--dir", kExamples, "--keys", keys, "--png", "a.png"});
  EXPECT_EQ(run.status, 1);
  std::string named;
  for (int k = 0; k < 10; ++k) named += "Down, ";
  named.resize(named.size() - 2);
  EXPECT_NE(run.err.find("at key 1 of 2,001 (Esc), with the farewell show; " + named +
                         " and 1,990 more could not be typed"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace rivex

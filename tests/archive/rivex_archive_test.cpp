// build/rivex given a ZIP archive on its command line: the sample magazine read from inside
// an archive in tmux, as a user would; a damaged archive refused before the terminal is taken.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "archive/raw_zip.h"
#include "archive/zip_writer.h"
#include "support/shell.h"

namespace rivex {
namespace {

using testing::Have;
using testing::MakeTempDir;
using testing::Quoted;
using testing::RunCommand;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRivex = std::string(RIVEX_BINARY_DIR) + "/rivex";

// The sample magazine, in a folder inside an archive as people keep it.
struct SampleArchive {
  SampleArchive() : dir(MakeTempDir("rivex-zip")), zip(dir / "Rivex issues.zip") {
    std::vector<testing::ZipMember> members = {{"README.TXT", "The sample magazine.\r\n"}};
    for (const auto& entry : fs::directory_iterator(fs::path(RIVEX_SOURCE_DIR) / "examples")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("ZYRAN", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      members.push_back({"magazine/" + name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    testing::WriteZip(zip, members);
  }
  ~SampleArchive() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir, zip;
};

// A tmux server of our own with one 80x25 pane running build/rivex on the archive.
class Pane {
 public:
  explicit Pane(const fs::path& dir, const std::string& argument) : dir_(dir) {
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n"
                                         "set -g escape-time 0\n";
    // The shell notes the exit status in a file once the program has ended.
    Tmux("-f " + Quoted(dir_ / "tmux.conf") + " new-session -d -x 80 -y 25 -c " + Quoted(dir_) +
         " " +
         Quoted(Quoted(kRivex) + " " + Quoted(argument) + "; echo $? > " +
                Quoted(dir_ / "status.tmp") + " && mv " + Quoted(dir_ / "status.tmp") + " " +
                Quoted(dir_ / "status") + "; exec sleep 600"));
    last_key_ = std::chrono::steady_clock::now();
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    return RunCommand("env -u TMUX tmux -S " + Quoted(dir_ / "socket") + " " + args + " 2>&1");
  }
  // The pane's screen; with its colours, so that a fade shows as a change.
  std::string Screen(bool colours = false) const {
    return Tmux(std::string("capture-pane -p -t 0") + (colours ? " -e" : ""));
  }
  std::string Query(const std::string& format) const {
    std::string s = Tmux("display -p -t 0 " + Quoted(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Keys(const std::string& keys) {
    Tmux("send-keys -t 0 " + keys);
    last_key_ = std::chrono::steady_clock::now();
  }

  // Waits until the screen shows every text and has been still for a while, its fades
  // over, so that the program reads keys again.
  ::testing::AssertionResult Shows(const std::vector<std::string>& texts) {
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    std::string last;
    auto still_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
      const std::string coloured = Screen(true);
      const auto t = std::chrono::steady_clock::now();
      if (coloured != last) {
        last = coloured;
        still_since = t;
      }
      const std::string now = Screen();
      bool all = true;
      for (const std::string& text : texts) all = all && now.find(text) != std::string::npos;
      if (all && t - still_since > 300ms && t - last_key_ > 2s) {
        return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << "the pane holds:\n" << Screen();
  }
  // The exit status once the program has ended, or "" when it has not within the limit.
  std::string Status() const {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
      std::ifstream in(dir_ / "status");
      std::string status;
      if (std::getline(in, status)) return status;
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

 private:
  fs::path dir_;
  std::chrono::steady_clock::time_point last_key_;
};

bool HaveTmux() {
  return Have("tmux");
}

TEST(RivexOnAnArchive, ShowsTheIssuesInsideAndReadsAnArticle) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  SampleArchive sample;
  Pane pane(sample.dir, sample.zip.string());
  ASSERT_TRUE(pane.Shows(
      {"Rivex─1.O1", "FileName...  Description...", "ZYRAN.001", "ZYRAN.002", "ZYRAN.003"}));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows({"Section...         Description...                         Author..."}));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows({"Up/Dn scroll  ESC quit"}));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.Shows({"Section..."}));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.Shows({"FileName...  Description..."}));
  pane.Keys("Escape");
  EXPECT_EQ(pane.Status(), "0");
  EXPECT_NE(pane.Screen().find("Coded by Quelder"), std::string::npos) << pane.Screen();
}

// The archive's directory is read before the terminal is taken: with no terminal at all the
// status is the usage error's 64, not the 1 of a missing terminal.
TEST(RivexOnAnArchive, ADamagedArchiveEndsWithAMessageBeforeTheTerminal) {
  SampleArchive sample;
  fs::resize_file(sample.zip, fs::file_size(sample.zip) - 30);
  int status = -1;
  const std::string err =
      RunCommand(Quoted(kRivex) + " " + Quoted(sample.zip.string()) + " </dev/null 2>&1", &status);
  EXPECT_EQ(status, 64);
  EXPECT_EQ(err.rfind("rivex: " + sample.zip.string() + ": the archive is damaged or truncated", 0),
            0u)
      << err;
  EXPECT_NE(err.find("usage: rivex"), std::string::npos) << err;
}

// An issue the reader cannot read (encrypted, here) ends the program with the report of a
// failed read; once the terminal is given back, rivex says which member and why.
TEST(RivexOnAnArchive, AnUnreadableIssueEndsWithTheReportAndAWordWhy) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  SampleArchive sample;
  testing::RawZip zip;
  for (const auto& entry : fs::directory_iterator(fs::path(RIVEX_SOURCE_DIR) / "examples")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ZYRAN", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    zip.Add(name, std::string(std::istreambuf_iterator<char>(in), {}), 8,
            name == "ZYRAN.002" ? 0x0001 : 0);
  }
  zip.Write(sample.zip);
  Pane pane(sample.dir, sample.zip.string());
  EXPECT_EQ(pane.Status(), "100");
  const std::string screen = pane.Tmux("capture-pane -p -J -t 0");
  EXPECT_NE(screen.find("EC: 100"), std::string::npos) << screen;
  EXPECT_NE(screen.find("rivex: " + sample.zip.string() +
                        ": ZYRAN.002 cannot be read: it is encrypted, and rivex reads no "
                        "encrypted member"),
            std::string::npos)
      << screen;
}

}  // namespace
}  // namespace rivex

// What a session leaves behind: the folder exactly as it was, and after many openings of
// articles and visits of issues, the open file handles and the heap where they started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string ContentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of the folder: name, kind, size, permissions, modification time and a hash
// of the bytes.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string line = entry.path().filename().string() + " mode " + std::to_string(st.st_mode) +
                       " size " + std::to_string(st.st_size) + " modified " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
      line += " hash " + std::to_string(std::hash<std::string>{}(ContentOf(entry.path())));
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The lines of a contents file: the number of articles its issue offers.
int LineCount(const fs::path& file) {
  const std::string bytes = ContentOf(file);
  int lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++lines) {
    const std::size_t end = bytes.find("\r\n", at);
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

TEST(SessionFootprint, AFullSessionLeavesTheFolderAsItWas) {
  // The sample magazine, copied so that a fault cannot touch the original.
  FixtureDir dir;
  const fs::path examples = fs::path(RIVEX_SOURCE_DIR) / "examples";
  std::vector<int> articles;
  for (int n = 1; n <= 3; ++n) {
    const std::string issue = "ZYRAN.00" + std::to_string(n);
    const std::string contents = "ZYRAN_C.00" + std::to_string(n);
    fs::copy_file(examples / issue, dir.path() / issue);
    fs::copy_file(examples / contents, dir.path() / contents);
    articles.push_back(LineCount(contents));
  }
  fs::permissions("ZYRAN.002", fs::perms::owner_read | fs::perms::group_read);  // read-only
  const std::vector<std::string> before = Listing(dir.path());

  // Every issue, every article in it, its pages moved through, then the farewell.
  ProgramRun run;
  std::size_t keys = 0;
  const auto press = [&](std::string_view key, int times = 1) {
    run.host.Press(key, times);
    keys += times;
  };
  for (int n = 1; n <= 3; ++n) {
    press(kDown, n - 1);
    press(kEnter);
    for (int article = 1; article <= articles[n - 1]; ++article) {
      press(kEnter);
      press(kPageDown, 3);
      press(kUp);
      press(kPageUp);
      press(kDown);
      press(kEsc);
      press(kDown);
    }
    press(kEsc);
  }
  press(kEsc);
  int pager_screens = 0;
  run.host.on_key_wait = [&](std::size_t) {
    if (RowText(*run.host.last, 25, 34, 43) == "Rivex 1.O1") ++pager_screens;
  };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.host.screens.size(), keys);
  EXPECT_EQ(pager_screens, 7 * (articles[0] + articles[1] + articles[2]));
  EXPECT_EQ(Listing(dir.path()), before);
}

// A headless host that keeps no frames, for runs of thousands of screens; it calls
// `on_key_wait` with the number of the key the program waits for.
class LeanHost : public HeadlessHost {
 public:
  void Present(const Frame&) override {}
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever && wake_on_key && on_key_wait) on_key_wait(waits_++);
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  std::function<void(std::size_t)> on_key_wait;

 private:
  std::size_t waits_ = 0;
};

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(SessionFootprint, AThousandOpeningsAndAHundredVisitsKeepHandlesAndHeapWhereTheyStarted) {
  FixtureDir dir;
  dir.WriteLines("ZYRAN.001",
                 {"%ISSUE_ID Often read%", "START 1;", "~14One line,", "and another.", "END 1;"});
  dir.WriteLines("ZYRAN_C.001", {"Read me again"});
  constexpr int kVisits = 100, kOpeningsPerVisit = 10;
  LeanHost host;
  Machine machine(host);
  Program program(machine);
  // A visit: open the issue, open its article ten times, back to the issue menu.
  for (int visit = 0; visit < kVisits; ++visit) {
    host.Press(kEnter);
    for (int k = 0; k < kOpeningsPerVisit; ++k) {
      host.Press(kEnter);
      host.Press(kEsc);
    }
    host.Press(kEsc);
  }
  host.Press(kEsc);
  constexpr std::size_t kKeysPerVisit = 2 + 2 * kOpeningsPerVisit;
  const int at_start = OpenDescriptors();
  std::vector<int> issue_menu, article_menu, pager;
  std::vector<std::int64_t> free_at_menus, free_in_pager;
  host.on_key_wait = [&](std::size_t key) {
    const std::size_t step = key % kKeysPerVisit;
    if (step == 0) {
      issue_menu.push_back(OpenDescriptors());
      free_at_menus.push_back(machine.dos.FreeMemory());
    } else if (step % 2 == 1) {
      article_menu.push_back(OpenDescriptors());
      free_at_menus.push_back(machine.dos.FreeMemory());
    } else {
      pager.push_back(OpenDescriptors());
      free_in_pager.push_back(machine.dos.FreeMemory());
    }
  };
  EXPECT_EQ(program.Run(), 0);
  ASSERT_EQ(issue_menu.size(), kVisits + 1u);
  ASSERT_EQ(pager.size(), std::size_t{kVisits * kOpeningsPerVisit});
  EXPECT_EQ(OpenDescriptors(), at_start);
  // The issue file is open while an issue is visited, and only then.
  for (const int n : issue_menu) ASSERT_EQ(n, at_start);
  for (const int n : article_menu) ASSERT_EQ(n, at_start + 1);
  for (const int n : pager) ASSERT_EQ(n, at_start + 1);
  for (const std::int64_t free : free_at_menus) ASSERT_EQ(free, 100000);
  // Two line copies, of 12 + 1 and 12 + 1 bytes, while the article is on show.
  for (const std::int64_t free : free_in_pager) ASSERT_EQ(free, 100000 - 13 - 13);
}

}  // namespace
}  // namespace rivex

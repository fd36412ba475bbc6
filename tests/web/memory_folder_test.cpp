// Files held in memory as the DOS folder the machine reads: what a page's user dropped.
#include "hosts/web/memory_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Puts a folder of files under a fresh machine. The host is declared before the machine, so it
// exists when the machine is built on it and is destroyed after it. The folder moves in, so a test
// adds its files beforehand.
struct Dropped {
  explicit Dropped(std::unique_ptr<MemoryFolder> folder) : m(host, {}, std::move(folder)) {}
  HeadlessHost host;
  Machine m;
};

// Tells how the body ended: the code carried by a ProgramExit, or -1 when it simply returned.
// Another type of exception passes through and fails the test.
int ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& end) {
    return end.code;
  }
  return -1;
}

TEST(MemoryFolder, DosFindsTheDroppedIssuesInAnyCase) {
  auto folder = std::make_unique<MemoryFolder>();
  folder->Add("zyran.002", Bytes("two\r\n"));
  folder->Add("ZYRAN.001", Bytes("one\r\n"));
  folder->Add("Zyran_C.001", Bytes("c\r\n"));
  folder->Add("notes.txt", Bytes("n\r\n"));
  Dropped d(std::move(folder));
  std::vector<std::string> found;
  // Zyran_C.001 has a different base name and notes.txt shares nothing with the pattern, so two of
  // the four files match. Their order is not checked.
  for (auto r = d.m.dos.FindFirst("ZYRAN.0??", 0x20); r.error == 0; r = d.m.dos.FindNext()) {
    found.push_back(r.name.str());
  }
  ASSERT_EQ(found.size(), 2u);
  TextFile f;
  d.m.dos.OpenRead(f, "ZYRAN.002");
  EXPECT_EQ(d.m.dos.ReadLine<80>(f), "two");
  d.m.dos.OpenRead(f, "ZYRAN_C.001");
  EXPECT_EQ(d.m.dos.ReadLine<80>(f), "c");
}

// A file far longer than one read of the DOS layer comes whole, line for line, and ends.
TEST(MemoryFolder, ALongFileReadsToItsEnd) {
  std::string text;
  // The lines add up to 228,890 bytes, more than a 16-bit size or offset can hold.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  auto folder = std::make_unique<MemoryFolder>();
  folder->Add("BIG.TXT", Bytes(text));
  Dropped d(std::move(folder));
  TextFile f;
  d.m.dos.OpenRead(f, "BIG.TXT");
  int lines = 0;
  std::string last;
  while (!d.m.dos.AtEnd(f)) {
    last = d.m.dos.ReadLine<255>(f).str();
    ++lines;
  }
  // The CR LF after the last line must not count as one more, empty line, which would give 20001.
  EXPECT_EQ(lines, 20000);
  EXPECT_EQ(last, "line 19999");
}

TEST(MemoryFolder, AMissingFileIsNotFound) {
  auto folder = std::make_unique<MemoryFolder>();
  folder->Add("ZYRAN.001", Bytes("one\r\n"));
  Dropped d(std::move(folder));
  TextFile f;
  // The code is 2, the DOS error for a file not found; -1 would mean that the open had succeeded.
  EXPECT_EQ(ExitCodeOf([&] { d.m.dos.OpenRead(f, "ZYRAN_C.001"); }), 2);
}

// A file opened before it was replaced reads on as it was.
TEST(MemoryFolder, AReplacedFileKeepsWhatAnOpenReaderHas) {
  MemoryFolder folder;
  folder.Add("A.TXT", Bytes("old contents"));
  auto opened = folder.Open("A.TXT");
  ASSERT_NE(opened.reader, nullptr);
  folder.Add("A.TXT", Bytes("new"));
  std::uint8_t buffer[64];
  const auto n = opened.reader->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, buffer + n), "old contents");
  // The first read took all 12 bytes, so 0 here marks the end; nothing of the new contents
  // follows.
  EXPECT_EQ(opened.reader->Read(buffer, sizeof buffer), 0);
  ASSERT_TRUE(folder.List().has_value());
  EXPECT_EQ(folder.List()->size(), 1u);
}

}  // namespace
}  // namespace rivex

// Files from outside are opened by one rule: regular files only, never a wait, bounded reads.
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::TempDir;

TEST(RegularFileTest, ReadsAFileUpToItsLimitAndRefusesOneLarger) {
  TempDir dir;
  dir.Write("ten", "0123456789");
  dir.Write("empty", "");
  // The limit is inclusive: 10 bytes pass a limit of 10, and an empty file passes a limit of 0.
  EXPECT_EQ(ReadRegularFile("ten", 10).bytes, "0123456789");
  EXPECT_EQ(ReadRegularFile("empty", 0).bytes, "");
  const FileRead large = ReadRegularFile("ten", 9);
  EXPECT_FALSE(large.bytes);
  EXPECT_EQ(large.why, "larger than 9 bytes");
  // One byte over the limit; a limit of 1 MiB is also worded in that unit and not in bytes.
  dir.Write("big", std::string((1 << 20) + 1, 'x'));
  EXPECT_EQ(ReadRegularFile("big", 1 << 20).why, "larger than 1 MiB");
}

TEST(RegularFileTest, RefusesAFifoADeviceAndAFolderWithoutWaiting) {
  TempDir dir;
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(mkdir("folder", 0700), 0);
  for (const char* path : {"fifo", "/dev/zero", "/dev/null", "folder"}) {
    const OpenedFile opened = OpenRegularFile(path);
    EXPECT_FALSE(opened) << path;
    EXPECT_FALSE(opened.regular) << path;
    const FileRead read = ReadRegularFile(path, 1 << 20);
    EXPECT_FALSE(read.bytes) << path;
    EXPECT_EQ(read.why, "not a regular file") << path;
  }
}

TEST(RegularFileTest, SaysWhyAMissingFileCannotBeOpened) {
  TempDir dir;
  const OpenedFile opened = OpenRegularFile("missing");
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.error, ENOENT);
  EXPECT_EQ(ReadRegularFile("missing", 10).why, "No such file or directory");
}

TEST(RegularFileTest, AnOpenedFileReadsAndTellsItsSize) {
  TempDir dir;
  dir.Write("issue", "START 1;\r\n");
  const OpenedFile opened = OpenRegularFile("issue");
  // Asserted because the descriptor is used below.
  ASSERT_TRUE(opened);
  // Eight characters of text plus CR and LF.
  EXPECT_EQ(opened.size, 10);
  char byte = 0;
  EXPECT_EQ(read(opened.fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'S');
  // OpenedFile is const and holds a bare descriptor, which the caller has to close.
  close(opened.fd);
}

}  // namespace
}  // namespace rivex

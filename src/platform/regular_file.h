// The one rule by which every file from outside is opened, by the DOS folder on disk and by
// every tool: opening never waits (a FIFO would hold it until a writer came) and never makes
// a terminal the controlling one, and only a regular file is taken, since a FIFO, a device
// or a socket may never end or may read the keyboard. Whole reads are bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rivex {

struct OpenedFile {
  int fd = -1;            // open for reading, blocking as usual; -1 when not opened
  int error = 0;          // errno when the path could not be opened
  bool regular = false;   // false when it opened but is no regular file (then fd is -1)
  std::int64_t size = 0;  // of a regular file, as it was when opened

  explicit operator bool() const { return fd >= 0; }
  // Why it is not open, in words: "No such file or directory", "not a regular file".
  std::string Why() const;
};
// The caller closes the descriptor.
OpenedFile OpenRegularFile(const std::string& path);

struct FileRead {
  std::optional<std::string> bytes;  // the whole file; nothing when it could not be read
  std::string why;                   // when nothing: why, in words
};
// The whole of the regular file at `path`, when it holds at most `limit` bytes. A file that
// grows while it is read is cut at the limit and refused too.
FileRead ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace rivex

// The folder the emulated DOS reads: a directory on disk, or an archive a host has opened.
// It only lists entries and reads them by their stored names; which names DOS sees, how
// they match and sort, how lines are read and which error ends the program are decided
// above it, in Dos, the same for every folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rivex {

enum class EntryKind {
  kFile,       // a regular file, readable to its end
  kDirectory,  // a folder inside the folder
  kOther,      // anything else: a FIFO, a device, a socket, a link to nowhere
};

struct FolderEntry {
  std::string name;  // as stored, in any case
  EntryKind kind = EntryKind::kFile;
  bool read_only = false;
};

// An entry open for reading.
class FolderReader {
 public:
  virtual ~FolderReader() = default;
  // Reads up to `size` bytes into `to`: how many came, 0 at the end, -1 when the read failed.
  virtual std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) = 0;
};

class DosFolder {
 public:
  virtual ~DosFolder() = default;

  // Every entry of the folder, or nothing when the folder cannot be read.
  virtual std::optional<std::vector<FolderEntry>> List() = 0;

  struct Opened {
    std::unique_ptr<FolderReader> reader;
    int error = 0;  // the DOS error number when there is no reader
  };
  // Opens the entry of exactly this name for reading. Only a regular file opens; anything
  // else is refused with access denied (5), a missing entry with file not found (2).
  virtual Opened Open(const std::string& name) = 0;
};

// A directory on disk, read as it stands at each request: "." is whatever the current
// directory is at the time.
class DiskFolder : public DosFolder {
 public:
  explicit DiskFolder(std::string path = ".") : path_(std::move(path)) {}

  std::optional<std::vector<FolderEntry>> List() override;
  Opened Open(const std::string& name) override;

 private:
  std::string PathOf(const std::string& name) const;

  std::string path_;
};

}  // namespace rivex

// A ZIP archive as the DOS folder the program reads: read where it lies, never unpacked.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_folder.h"

namespace rivex {

// Why an archive cannot be read, in words for its user; bytes that could steer a terminal
// are left out of the words.
class ArchiveError : public std::runtime_error {
 public:
  explicit ArchiveError(const std::string& message);
};

// Opening indexes the archive and reads every member through once, so that a damaged or
// truncated archive is found before the program starts. A member's bytes are read from the
// archive again each time the program opens it, a stretch at a time as the program reads:
// nothing of a member is held beyond the stretch in hand, whatever its size.
class ZipFolder : public DosFolder {
 public:
  // Opens the archive at `path`. DOS sees the folder `inner` inside it (a path such as
  // "issues/1995", "" for the top level); when none is given, the top level, or when that
  // holds no issue file, the one folder inside that does. Throws ArchiveError.
  explicit ZipFolder(const std::string& path,
                     const std::optional<std::string>& inner = std::nullopt);

  std::optional<std::vector<FolderEntry>> List() override;
  Opened Open(const std::string& name) override;

  // The folder DOS sees, as a path inside the archive; empty for the top level.
  const std::string& folder() const { return folder_; }

  struct Source;  // the archive file, shared by every member open for reading

 private:
  struct Child {
    FolderEntry entry;
    std::size_t ordinal = 0;  // a file's place among the archive's members
    std::string path;         // a file's path as the archive stores it
  };

  std::shared_ptr<const Source> source_;
  std::string name_;  // the archive as its user named it, for messages
  std::string folder_;
  std::map<std::string, Child> children_;  // of the folder DOS sees, by their names
};

// A command-line path that names a folder inside an archive, as "ISSUES.ZIP/1995": the
// archive file and the folder inside it. Nothing when no leading part of `path` ending in
// ".zip" is a file.
struct ArchivePath {
  std::string archive;
  std::string inner;
};
std::optional<ArchivePath> SplitArchivePath(const std::string& path);

// The archive a command line names: "ISSUES.ZIP", or "ISSUES.ZIP/1995" for a folder inside
// it. Throws ArchiveError.
std::unique_ptr<ZipFolder> OpenArchive(const std::string& path);

}  // namespace rivex

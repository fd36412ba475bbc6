// A ZIP archive as the DOS folder the program reads: read where it lies, never unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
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

// What the reader takes on from an archive, whoever made it. Past these an archive is
// refused, a member is left out or a member cannot be read, and the user is told which.
struct ZipLimits {
  // The bytes of one member that are read, as it declares them and as it turns out to hold.
  // The program uses at most 32,767 lines of an issue, and of each line its first 255
  // characters: 8.4 MB. 64 MiB is far beyond that (and beyond the 50 MB issue of the
  // benchmark), yet one pass over it takes a fraction of a second.
  static constexpr std::uint64_t kMemberBytes = std::uint64_t{64} << 20;
  // The members of the archive: a magazine is at most 200 files (100 issues of two files);
  // half a million is far beyond any collection of magazines, and its index takes some
  // 40 MB and well under a second to build.
  static constexpr std::uint64_t kMembers = 500'000;
  // The archive's directory of members, read once at opening a stretch at a time and never
  // held whole: 64 MiB holds half a million members with names of 60 bytes and the 24 bytes
  // of extra fields archivers add. The names the index keeps, cleaned and as UTF-8, come to at most
  // 16 MiB in all: half a million paths of 32 bytes.
  static constexpr std::uint64_t kDirectoryBytes = std::uint64_t{64} << 20;
  static constexpr std::uint64_t kNameBytes = std::uint64_t{16} << 20;
  // A member's path: folders above it, and bytes (as UTF-8). A DOS path held at most 64
  // characters, so no more than 32 folders, and Linux's longest path is 4,096 bytes. A
  // member past either is left out, and the user told.
  static constexpr std::size_t kPathDepth = 64;
  static constexpr std::size_t kPathBytes = 4096;
};

namespace zip {
struct Index;
}

// Opening reads the archive's directory of members at its end, checks it (members that
// overlap one another or the directory, as a zip bomb's do, refuse the archive) and keeps an
// index of the members, in memory in proportion to the directory; it inflates nothing. A
// member is read straight from its place each time the program opens it, inflated a
// stretch at a time as the program reads and only as far as it reads; its size and
// checksum are checked at its end, and a member that gives other bytes than it declares
// fails as a disk read does.
class ZipFolder : public DosFolder {
 public:
  // Opens the archive at `path`. DOS sees the folder `inner` inside it (a path such as
  // "issues/1995", "" for the top level); when none is given, the top level, or when that
  // holds no issue file, the one folder inside that does. Throws ArchiveError.
  explicit ZipFolder(const std::string& path,
                     const std::optional<std::string>& inner = std::nullopt);
  ~ZipFolder() override;

  std::optional<std::vector<FolderEntry>> List() override;
  Opened Open(const std::string& name) override;

  // The folder DOS sees, as a path inside the archive; empty for the top level.
  const std::string& folder() const { return folder_; }

  // What a host should tell its user once the program has ended: the members left out of
  // the folder, and the members that could not be opened or read and why. Each line names
  // the archive; bytes that could steer a terminal are left out. Empty when all went well.
  std::vector<std::string> Notes() const;

  // The work done so far, for tests and benchmarks to bound.
  struct Counts {
    std::uint64_t directory_records = 0;  // records of the directory read, all at opening
    std::uint64_t name_bytes = 0;         // bytes of names the index kept at opening
    std::uint64_t local_headers = 0;      // members' own headers read: one for each opening
    std::uint64_t data_bytes = 0;         // bytes of members' data read from the file
    std::uint64_t bytes_inflated = 0;     // bytes inflating has made, the check at the end too
    std::uint64_t bytes_given = 0;        // bytes the program has been given
  };
  const Counts& counts() const;

  struct Source;  // the archive file, shared by every member open for reading
  struct Member;  // a member as the index has it

 private:
  struct Child {
    FolderEntry entry;
    std::size_t member = 0;  // its place in members_
  };

  // The entries of folder_ from the index, into children_.
  void ListChildren(const zip::Index& index);

  std::shared_ptr<Source> source_;
  std::string name_;  // the archive as its user named it, for messages
  std::string folder_;
  std::vector<Child> children_;        // of the folder DOS sees, sorted by their names
  std::vector<Member> members_;        // every member the index kept, in the archive's order
  std::vector<std::string> left_out_;  // members left out of the index, a few of them
  std::uint64_t left_out_count_ = 0;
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

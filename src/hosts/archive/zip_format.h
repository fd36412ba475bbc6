// The ZIP format as the archive folder reads it, inside src/hosts/archive/: the archive file
// and what it has done, the index of members read from its central directory, and a member
// open for reading. See PKWARE's APPNOTE.TXT for the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/archive/zip_folder.h"

namespace rivex {

// The archive file, open for the life of the folder and of every member open for reading;
// each reader keeps its own place in it. What goes wrong with a member is noted here, for
// the host to tell once the program has ended.
struct ZipFolder::Source {
  Source(int descriptor, std::uint64_t bytes, std::string archive_name)
      : fd(descriptor), size(bytes), name(std::move(archive_name)) {}
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Notes that `path` could not be opened or read, and why; the first few distinct ones
  // are kept, the rest counted.
  void Trouble(const std::string& path, const std::string& why);

  int fd;
  std::uint64_t size;
  std::string name;  // as its user named it, for messages
  Counts counts;
  std::vector<std::string> troubles;
  std::uint64_t more_troubles = 0;
};

namespace zip {

inline std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
inline std::uint64_t U64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

inline constexpr std::uint32_t kLocalHeader = 0x04034B50;
inline constexpr std::uint32_t kCentralHeader = 0x02014B50;
inline constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
inline constexpr std::uint32_t kZip64End = 0x06064B50;
inline constexpr std::uint32_t kZip64Locator = 0x07064B50;
inline constexpr std::size_t kLocalHeaderBytes = 30;

// Up to `count` bytes at `at` of the file: how many came (fewer at its end), -1 on an error.
std::ptrdiff_t ReadAt(int fd, std::uint64_t at, void* to, std::size_t count);

// Why a member that is in the index cannot be read.
enum class Problem : std::uint8_t {
  kNone,
  kEncrypted,
  kMethod,    // packed by a method other than stored (0) and deflated (8)
  kTooLarge,  // declares more than ZipLimits::kMemberBytes
  kSizes,     // stored, with a packed size other than its size
};

}  // namespace zip

struct ZipFolder::Member {
  std::uint64_t offset = 0;      // of its local header in the file
  std::uint64_t limit = 0;       // where the next member's header or the directory begins
  std::uint64_t compressed = 0;  // its data's bytes in the file
  std::uint64_t size = 0;        // the bytes it declares it holds
  std::uint32_t crc = 0;
  std::uint32_t path_at = 0;  // where its cleaned path starts in the index's names
  std::uint16_t path_size = 0;
  std::uint16_t name_size = 0;  // its name's bytes as stored, which the local header repeats
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  EntryKind kind = EntryKind::kFile;
  zip::Problem problem = zip::Problem::kNone;
};

namespace zip {

// The index of an archive's members, from its central directory.
struct Index {
  // The members kept, in the archive's order; a path is its folders and its name joined by
  // "/", with "." and empty parts gone ("./a//b/" is "a/b").
  std::vector<ZipFolder::Member> members;
  std::string names;  // every kept member's path, one after another
  std::string_view PathOf(const ZipFolder::Member& m) const {
    return std::string_view(names).substr(m.path_at, m.path_size);
  }
  // The members left out of the index: a few of them as "path (why)", and how many.
  std::vector<std::string> left_out;
  std::uint64_t left_out_count = 0;
};

// Reads the directory of the archive open in `source` and checks it. Throws ArchiveError.
Index ReadIndex(ZipFolder::Source& source);

// The member at `path` open for reading, or nothing when it cannot be; what went wrong is
// noted in the source.
std::unique_ptr<FolderReader> OpenMember(const std::shared_ptr<ZipFolder::Source>& source,
                                         const ZipFolder::Member& member, const std::string& path);

// `text` cut to about `most` bytes, at a character's start, with "..." when it is cut.
std::string Shortened(std::string_view text, std::size_t most = 60);

}  // namespace zip
}  // namespace rivex

#include "hosts/archive/zip_folder.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/machine.h"

namespace rivex {

// The archive file, open for the life of the folder and of every member open for reading;
// each reader keeps its own place in it.
struct ZipFolder::Source {
  explicit Source(int descriptor, std::int64_t bytes) : fd(descriptor), size(bytes) {}
  ~Source() { close(fd); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  int fd;
  std::int64_t size;
};

namespace {

// The names an issue file goes by, as the catalogue searches for them.
constexpr const char* kIssuePattern = "ZYRAN.0??";

// One pass of libarchive over the archive, with a place of its own in the shared file.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::shared_ptr<const ZipFolder::Source> source)
      : source_(std::move(source)), archive_(archive_read_new()) {}
  ~ArchiveReader() { archive_read_free(archive_); }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Reads the archive's directory: false when it is not a ZIP archive or is damaged.
  bool Open() {
    // The seekable reader goes by the central directory at the archive's end, as unzip
    // does, so a truncated archive is found at once.
    archive_read_support_format_zip_seekable(archive_);
    archive_read_set_callback_data(archive_, this);
    archive_read_set_read_callback(archive_, ReadCallback);
    archive_read_set_seek_callback(archive_, SeekCallback);
    archive_read_set_skip_callback(archive_, SkipCallback);
    return archive_read_open1(archive_) == ARCHIVE_OK;
  }
  // The next member's header; nothing at the end, and `failed` when it cannot be read.
  archive_entry* Next(bool& failed) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    failed = r != ARCHIVE_EOF && r != ARCHIVE_OK && r != ARCHIVE_WARN;
    return r == ARCHIVE_OK || r == ARCHIVE_WARN ? entry : nullptr;
  }
  // Bytes of the current member: how many, 0 at its end, -1 when they cannot be read
  // (a damaged stretch, a wrong checksum at the end).
  std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) {
    const la_ssize_t n = archive_read_data(archive_, to, size);
    return n < 0 ? -1 : n;
  }
  std::string Error() const {
    const char* text = archive_error_string(archive_);
    return text != nullptr ? text : "unreadable";
  }

 private:
  static la_ssize_t ReadCallback(archive* a, void* data, const void** block) {
    auto& self = *static_cast<ArchiveReader*>(data);
    ssize_t n;
    do {
      n = pread(self.source_->fd, self.block_.data(), self.block_.size(), self.offset_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    self.offset_ += n;
    *block = self.block_.data();
    return n;
  }
  static la_int64_t SeekCallback(archive*, void* data, la_int64_t offset, int whence) {
    auto& self = *static_cast<ArchiveReader*>(data);
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? self.offset_
                                                   : self.source_->size;
    if (base + offset < 0) return ARCHIVE_FATAL;
    self.offset_ = base + offset;
    return self.offset_;
  }
  static la_int64_t SkipCallback(archive*, void* data, la_int64_t request) {
    auto& self = *static_cast<ArchiveReader*>(data);
    const std::int64_t skipped =
        std::clamp<std::int64_t>(self.source_->size - self.offset_, 0, request);
    self.offset_ += skipped;
    return skipped;
  }

  std::shared_ptr<const ZipFolder::Source> source_;
  archive* archive_;
  std::int64_t offset_ = 0;
  std::array<std::uint8_t, 64 * 1024> block_{};
};

// A member open for reading: a pass of its own over the archive, stopped at the member.
class MemberReader : public FolderReader {
 public:
  explicit MemberReader(std::unique_ptr<ArchiveReader> reader) : reader_(std::move(reader)) {}
  std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
    return reader_->Read(to, size);
  }

 private:
  std::unique_ptr<ArchiveReader> reader_;
};

// A member's path as folder names and its own name: "./a//b/" is {"a", "b"}. Nothing for a
// path that climbs out of the archive.
std::optional<std::vector<std::string>> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
  return s;
}

// What the archive's first bytes say it is.
enum class Start { kMembers, kNoMembers, kNotZip };
Start StartOf(int fd) {
  std::array<char, 12> head{};
  const ssize_t n = pread(fd, head.data(), head.size(), 0);
  if (n >= 4 && std::memcmp(head.data(), "PK\x03\x04", 4) == 0) return Start::kMembers;
  // The end of the central directory right at the start, counting no entries, is the whole
  // of an archive of no members.
  if (n == 12 && std::memcmp(head.data(), "PK\x05\x06\0\0\0\0\0\0\0\0", 12) == 0) {
    return Start::kNoMembers;
  }
  return Start::kNotZip;
}

// The message with every byte that could steer a terminal shown as "?": names in an
// archive are anybody's bytes. Valid UTF-8 of printable characters is kept.
std::string Printable(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = (lead < 0x80 || lead >= 0xC2) && lead < 0xF5 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (valid && (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))) valid = false;
    out += valid ? text.substr(i, length) : "?";
    i += valid ? length : 1;
  }
  return out;
}

bool IsIssueFile(const std::string& name) {
  return Dos::IsDosName(name) && Dos::MatchesPattern(name, kIssuePattern);
}

}  // namespace

ArchiveError::ArchiveError(const std::string& message) : std::runtime_error(Printable(message)) {}

ZipFolder::ZipFolder(const std::string& path, const std::optional<std::string>& inner)
    : name_(path) {
  // Opening never waits on a FIFO; only a regular file is an archive.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw ArchiveError(name_ + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw ArchiveError(name_ + ": neither a folder nor a ZIP archive");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  source_ = std::make_shared<const Source>(fd, st.st_size);

  ArchiveReader reader(source_);
  const bool opened = reader.Open();
  // libarchive does not take an archive of no members for one.
  if (!opened && StartOf(fd) == Start::kNotZip) {
    throw ArchiveError(name_ + ": neither a folder nor a ZIP archive");
  }
  if (!opened && StartOf(fd) == Start::kMembers) {
    throw ArchiveError(name_ +
                       ": the archive is damaged or truncated (its directory of members at the "
                       "end cannot be read)");
  }

  // Every member, read through once.
  struct Member {
    std::vector<std::string> parts;
    std::string path;
    EntryKind kind;
    std::size_t ordinal;
  };
  std::vector<Member> members;
  std::set<std::string> folders{""};
  std::array<std::uint8_t, 64 * 1024> scratch;
  bool failed = false;
  for (std::size_t ordinal = 0; opened; ++ordinal) {
    archive_entry* entry = reader.Next(failed);
    if (entry == nullptr) break;
    const char* stored = archive_entry_pathname(entry);
    const std::string path = stored != nullptr ? stored : "";
    std::ptrdiff_t n;
    while ((n = reader.Read(scratch.data(), scratch.size())) > 0) {
    }
    if (n < 0) {
      throw ArchiveError(name_ + ": the archive is damaged: " + path + " cannot be read (" +
                         reader.Error() + ")");
    }
    auto parts = PathParts(path);
    if (!parts || parts->empty()) continue;
    const mode_t type = archive_entry_filetype(entry);
    const EntryKind kind = type == AE_IFREG   ? EntryKind::kFile
                           : type == AE_IFDIR ? EntryKind::kDirectory
                                              : EntryKind::kOther;
    // A member's folders are folders of the archive whether or not it lists them.
    const std::size_t folder_depth = parts->size() - (kind == EntryKind::kDirectory ? 0 : 1);
    for (std::size_t depth = 1; depth <= folder_depth; ++depth) {
      folders.insert(Joined(*parts, depth));
    }
    members.push_back({std::move(*parts), path, kind, ordinal});
  }
  if (failed) {
    throw ArchiveError(name_ + ": the archive is damaged or truncated (" + reader.Error() + ")");
  }

  // The folder DOS sees.
  if (inner) {
    const auto parts = PathParts(*inner);
    folder_ = parts ? Joined(*parts, parts->size()) : *inner;
    if (!parts || folders.count(folder_) == 0) {
      throw ArchiveError(name_ + ": the archive has no folder " + *inner);
    }
  } else {
    std::set<std::string> holding;  // the folders that hold an issue file
    for (const Member& m : members) {
      if (m.kind == EntryKind::kFile && IsIssueFile(m.parts.back())) {
        holding.insert(Joined(m.parts, m.parts.size() - 1));
      }
    }
    if (holding.size() == 1) folder_ = *holding.begin();
    if (holding.size() > 1 && holding.count("") == 0) {
      std::string names;
      for (const std::string& f : holding) names += (names.empty() ? "" : ", ") + f;
      throw ArchiveError(name_ + ": the archive holds issues in several folders (" + names +
                         "); name one, as in " + name_ + "/" + *holding.begin());
    }
  }

  // The entries of that folder: its members, and the folders below it that only the
  // paths of their members name. The first of two members of one name is the one found.
  const auto depth = PathParts(folder_)->size();
  for (const Member& m : members) {
    if (m.parts.size() <= depth || Joined(m.parts, depth) != folder_) continue;
    const std::string& name = m.parts[depth];
    if (children_.count(name) != 0) continue;
    Child child;
    child.entry = {name, m.parts.size() == depth + 1 ? m.kind : EntryKind::kDirectory, true};
    child.ordinal = m.ordinal;
    child.path = m.path;
    children_.emplace(name, std::move(child));
  }
}

std::optional<std::vector<FolderEntry>> ZipFolder::List() {
  std::vector<FolderEntry> entries;
  for (const auto& [name, child] : children_) entries.push_back(child.entry);
  return entries;
}

DosFolder::Opened ZipFolder::Open(const std::string& name) {
  const auto found = children_.find(name);
  if (found == children_.end()) return {nullptr, dos_error::kFileNotFound};
  const Child& child = found->second;
  if (child.entry.kind != EntryKind::kFile) return {nullptr, dos_error::kAccessDenied};
  // A new pass over the archive, to the member's header. An archive that no longer reads
  // as it did when it was opened fails as a disk does.
  auto reader = std::make_unique<ArchiveReader>(source_);
  if (!reader->Open()) return {nullptr, dos_error::kDiskRead};
  bool failed = false;
  archive_entry* entry = nullptr;
  for (std::size_t k = 0; k <= child.ordinal; ++k) {
    entry = reader->Next(failed);
    if (entry == nullptr) return {nullptr, dos_error::kDiskRead};
  }
  const char* stored = archive_entry_pathname(entry);
  if (stored == nullptr || child.path != stored) return {nullptr, dos_error::kDiskRead};
  return {std::make_unique<MemberReader>(std::move(reader)), 0};
}

std::optional<ArchivePath> SplitArchivePath(const std::string& path) {
  for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string archive = path.substr(0, end);
    if (archive.size() < 4) continue;
    std::string suffix = archive.substr(archive.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct stat st {};
    if (suffix == ".zip" && stat(archive.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      return ArchivePath{archive, path.substr(end + 1)};
    }
  }
  return std::nullopt;
}

std::unique_ptr<ZipFolder> OpenArchive(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (const auto split = SplitArchivePath(path)) {
      return std::make_unique<ZipFolder>(split->archive, split->inner);
    }
  }
  return std::make_unique<ZipFolder>(path);
}

}  // namespace rivex

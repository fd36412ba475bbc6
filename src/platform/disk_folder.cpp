// The DOS folder on disk: a directory of Linux.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_folder.h"
#include "platform/machine.h"
#include "platform/regular_file.h"

namespace rivex {

namespace {

// Presents a Linux directory as the folder DOS reads: List classifies its entries, Open returns a
// reader for one regular file, and errno values become DOS error numbers. Nothing is kept between
// calls, so an entry listed earlier may be gone when it is opened.
int DosErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:  // a symbolic link that loops, a socket, a device without a driver: no file
      return dos_error::kAccessDenied;
  }
}

class DiskReader : public FolderReader {
 public:
  explicit DiskReader(int fd) : fd_(fd) {}
  ~DiskReader() override { close(fd_); }
  // The reader owns its descriptor; a copy would close it twice.
  DiskReader(const DiskReader&) = delete;
  DiskReader& operator=(const DiskReader&) = delete;

  std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
    ssize_t n;
    do {
      // A signal can interrupt a read before any byte arrives. Retrying keeps that from reaching
      // Dos as a failed disk read.
      n = read(fd_, to, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
  }

 private:
  int fd_;
};

}  // namespace

std::string DiskFolder::PathOf(const std::string& name) const {
  return path_ == "." ? name : path_ + "/" + name;
}

std::optional<std::vector<FolderEntry>> DiskFolder::List() {
  DIR* dir = opendir(path_.c_str());
  // Nothing means an unreadable folder, which FindFirst reports as path not found; an empty list
  // gives no more files instead.
  if (dir == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (const dirent* entry = readdir(dir)) {
    FolderEntry e{entry->d_name};
    if (e.name == "." || e.name == "..") continue;
    const std::string path = PathOf(e.name);
    struct stat st {};
    // stat follows links, so a link to a regular file counts as a file.
    if (stat(path.c_str(), &st) != 0) {
      e.kind = EntryKind::kOther;  // a link to nowhere, or one that loops
    } else if (S_ISREG(st.st_mode)) {
      e.kind = EntryKind::kFile;
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = EntryKind::kDirectory;
    } else {
      e.kind = EntryKind::kOther;
    }
    e.read_only = access(path.c_str(), W_OK) != 0;
    entries.push_back(std::move(e));
  }
  closedir(dir);
  return entries;
}

// On success the descriptor passes to the DiskReader. A failure whose error is 0 has no errno to
// translate and becomes access denied.
DosFolder::Opened DiskFolder::Open(const std::string& name) {
  const OpenedFile file = OpenRegularFile(PathOf(name));
  if (file) return {std::make_unique<DiskReader>(file.fd), 0};
  // Anything but a regular file is refused.
  return {nullptr, file.error != 0 ? DosErrorFromErrno(file.error) : dos_error::kAccessDenied};
}

}  // namespace rivex

// DOS on Linux: the directory search, text files, the heap budget and the program's end.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/machine.h"

namespace rivex {

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string UpperName(std::string_view name) {
  std::string s(name);
  std::transform(s.begin(), s.end(), s.begin(), Upper);
  return s;
}

// A name's 8.3 form as the fixed 11-character field DOS compares: the base padded to
// eight, the extension to three. Names that have no 8.3 form give nothing.
std::optional<std::string> Field83(std::string_view name, bool pattern) {
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto expand = [pattern](std::string_view part, std::size_t width) {
    std::string out;
    for (const char c : part) {
      if (pattern && c == '*') break;
      out += Upper(c);
    }
    const bool star = pattern && part.find('*') != std::string_view::npos;
    out.resize(width, star ? '?' : ' ');
    return out;
  };
  return expand(base, 8) + expand(ext, 3);
}

int DosErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:
      return dos_error::kAccessDenied;
  }
}

// The DOS attribute bits a directory entry of Linux stands for.
std::uint8_t AttributesOf(const std::string& name, const struct stat& st) {
  std::uint8_t attributes = 0x20;  // archive
  if (S_ISDIR(st.st_mode)) attributes = 0x10;
  if (!name.empty() && name[0] == '.') attributes |= 0x02;  // hidden
  if (access(name.c_str(), W_OK) != 0) attributes |= 0x01;  // read-only
  return attributes;
}

}  // namespace

bool Dos::MatchesPattern(std::string_view name, std::string_view pattern) {
  const auto n = Field83(name, false);
  const auto p = Field83(pattern, true);
  if (!n || !p) return false;
  for (std::size_t i = 0; i < 11; ++i) {
    if ((*p)[i] != '?' && (*p)[i] != (*n)[i]) return false;
  }
  return true;
}

Dos::SearchResult Dos::FindFirst(std::string_view pattern, std::uint8_t attributes) {
  search_results_.clear();
  search_next_ = 0;
  DIR* dir = opendir(".");
  if (dir == nullptr) return {dos_error::kPathNotFound, {}};
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    // Hidden, system and directory entries come only when the mask asks for them.
    const std::uint8_t special = AttributesOf(name, st) & 0x16;
    if ((special & ~attributes) != 0) continue;
    if (MatchesPattern(name, pattern)) search_results_.push_back(UpperName(name));
  }
  closedir(dir);
  // Two names that differ only in case are one name to DOS.
  std::sort(search_results_.begin(), search_results_.end());
  search_results_.erase(std::unique(search_results_.begin(), search_results_.end()),
                        search_results_.end());
  return FindNext();
}

Dos::SearchResult Dos::FindNext() {
  if (search_next_ >= search_results_.size()) return {dos_error::kNoMoreFiles, {}};
  return {0, BoundedString<12>(search_results_[search_next_++])};
}

void Dos::OpenRead(TextFile& file, std::string_view name) {
  if (file.is_open()) Close(file);
  std::string path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // Issues unpacked on Linux may keep lower-case names: find the name in any case.
    const std::string wanted = UpperName(name);
    std::string found;
    if (DIR* dir = opendir(".")) {
      while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (UpperName(candidate) == wanted && (found.empty() || candidate < found)) {
          found = candidate;
        }
      }
      closedir(dir);
    }
    if (!found.empty()) fd = open(found.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && found.empty()) errno = ENOENT;
  }
  if (fd < 0) Exit(DosErrorFromErrno(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    Exit(dos_error::kAccessDenied);
  }
  file.fd_ = fd;
  file.pos_ = file.end_ = 0;
}

int Dos::Fill(TextFile& file) {
  if (file.pos_ < file.end_) return file.buffer_[file.pos_];
  ssize_t n;
  do {
    n = read(file.fd_, file.buffer_.data(), file.buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) Exit(dos_error::kDiskRead);
  file.pos_ = 0;
  file.end_ = static_cast<std::size_t>(n);
  return n == 0 ? -1 : file.buffer_[0];
}

// Character 26 ends the text of a file, wherever it stands.
bool Dos::AtEnd(TextFile& file) {
  if (!file.is_open()) Exit(dos_error::kFileNotOpen);
  const int next = Fill(file);
  return next < 0 || next == 26;
}

// A line ends at CR (with an LF right after it), or at a lone LF; what does not fit in
// `capacity` is skipped up to the line end.
std::size_t Dos::ReadLineInto(TextFile& file, char* out, std::size_t capacity) {
  if (!file.is_open()) Exit(dos_error::kFileNotOpen);
  std::size_t n = 0;
  for (;;) {
    const int c = Fill(file);
    if (c < 0 || c == 26) break;
    ++file.pos_;
    if (c == '\n') break;
    if (c == '\r') {
      if (Fill(file) == '\n') ++file.pos_;
      break;
    }
    if (n < capacity) out[n++] = static_cast<char>(c);
  }
  return n;
}

void Dos::Close(TextFile& file) {
  if (!file.is_open()) Exit(dos_error::kFileNotOpen);
  close(file.fd_);
  file.fd_ = -1;
  file.pos_ = file.end_ = 0;
}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    free_ = other.free_;
    other.size_ = 0;
    other.free_ = nullptr;
  }
  return *this;
}

void HeapBlock::Release() {
  if (free_ != nullptr) *free_ += static_cast<std::int64_t>(size_);
  bytes_.reset();
  size_ = 0;
  free_ = nullptr;
}

HeapBlock Dos::Allocate(std::size_t size) {
  if (static_cast<std::int64_t>(size) > heap_free_) Exit(dos_error::kHeapOverflow);
  HeapBlock block;
  block.bytes_ = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  block.size_ = size;
  block.free_ = &heap_free_;
  heap_free_ -= static_cast<std::int64_t>(size);
  return block;
}

void Dos::Exit(int code) {
  free_at_exit_ = heap_free_;
  throw ProgramExit{code};
}

void Dos::RunExitSteps(int code) {
  for (const auto& step : exit_steps_) step(code);
}

}  // namespace rivex

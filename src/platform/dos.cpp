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
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:  // a symbolic link that loops, a socket, a device without a driver: no file
      return dos_error::kAccessDenied;
  }
}

// Opens an entry of the current directory for reading, when it is a regular file. Opening
// never waits (a FIFO would hold the program until a writer came) and never makes a
// terminal the controlling one; a FIFO, a device or a socket would never end or would read
// the keyboard, so anything but a regular file is refused. The descriptor, or a DOS error
// number as a negative value.
int OpenRegularFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -DosErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -dos_error::kAccessDenied;
  }
  // Reads from a regular file never wait anyway; the flag goes so that reads behave as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Calls `visit` with each entry of the current directory that DOS could see: those whose
// names a DOS directory could hold. Returns false when the directory cannot be read.
template <typename Visit>
bool ForEachDosEntry(Visit visit) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (Dos::IsDosName(name)) visit(name);
  }
  closedir(dir);
  return true;
}

// The DOS attribute bits a directory entry of Linux stands for.
std::uint8_t AttributesOf(const std::string& name, const struct stat& st) {
  std::uint8_t attributes = 0x20;  // archive
  if (S_ISDIR(st.st_mode)) attributes = 0x10;
  if (access(name.c_str(), W_OK) != 0) attributes |= 0x01;  // read-only
  return attributes;
}

}  // namespace

bool Dos::IsDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  constexpr std::string_view kReserved = "\"*+,/:;<=>?[\\]|.";
  const auto held = [&](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [&](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte > ' ' && byte != 127 && kReserved.find(c) == std::string_view::npos;
    });
  };
  return held(base) && held(ext);
}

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
  const bool listed = ForEachDosEntry([&](const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    // Directories come only when the mask asks for them. Linux's hidden files, whose names
    // begin with a dot, have no DOS name and never come.
    const std::uint8_t special = AttributesOf(name, st) & 0x16;
    if ((special & ~attributes) != 0) return;
    if (MatchesPattern(name, pattern)) search_results_.push_back(UpperName(name));
  });
  if (!listed) return {dos_error::kPathNotFound, {}};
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
  int fd = OpenRegularFile(std::string(name));
  if (fd == -dos_error::kFileNotFound) {
    // Issues unpacked on Linux may keep lower-case names: find the name in any case.
    const std::string wanted = UpperName(name);
    std::string found;
    ForEachDosEntry([&](const std::string& candidate) {
      if (UpperName(candidate) == wanted && (found.empty() || candidate < found)) {
        found = candidate;
      }
    });
    if (!found.empty()) fd = OpenRegularFile(found);
  }
  if (fd < 0) Exit(-fd);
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
// `capacity` is skipped up to the line end. The buffer is scanned a stretch at a time, so
// that a line of megabytes costs little more than its reading.
std::size_t Dos::ReadLineInto(TextFile& file, char* out, std::size_t capacity) {
  if (!file.is_open()) Exit(dos_error::kFileNotOpen);
  const auto ends_text = [](std::uint8_t c) { return c == '\r' || c == '\n' || c == 26; };
  std::size_t n = 0;
  while (Fill(file) >= 0) {
    const std::uint8_t* from = file.buffer_.data() + file.pos_;
    const std::uint8_t* to = file.buffer_.data() + file.end_;
    const std::uint8_t* stop = std::find_if(from, to, ends_text);
    const std::size_t kept = std::min<std::size_t>(stop - from, capacity - n);
    std::copy_n(from, kept, out + n);
    n += kept;
    file.pos_ = static_cast<std::size_t>(stop - file.buffer_.data());
    if (stop == to) continue;  // the line goes on in the next stretch of the file
    if (*stop == 26) break;    // left in place: the text has ended
    ++file.pos_;
    if (*stop == '\r' && Fill(file) == '\n') ++file.pos_;
    break;
  }
  return n;
}

TextFile::~TextFile() {
  if (is_open()) close(fd_);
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

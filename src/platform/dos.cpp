// DOS: the directory search, text files, the heap budget and the program's end.
#include <algorithm>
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

// The entries of the folder that DOS could see: those whose names a DOS directory could
// hold. Nothing when the folder cannot be read.
std::optional<std::vector<FolderEntry>> DosEntries(DosFolder& folder) {
  auto entries = folder.List();
  if (entries) {
    std::erase_if(*entries, [](const FolderEntry& e) { return !Dos::IsDosName(e.name); });
  }
  return entries;
}

// The DOS attribute bits of an entry.
std::uint8_t AttributesOf(const FolderEntry& entry) {
  std::uint8_t attributes = 0x20;  // archive
  if (entry.kind == EntryKind::kDirectory) attributes = 0x10;
  if (entry.read_only) attributes |= 0x01;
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
  const auto entries = DosEntries(m_.folder());
  if (!entries) return {dos_error::kPathNotFound, {}};
  for (const FolderEntry& entry : *entries) {
    // Only files and directories are found, directories only when the mask asks for them.
    // Linux's hidden files, whose names begin with a dot, have no DOS name and never come.
    if (entry.kind == EntryKind::kOther) continue;
    const std::uint8_t special = AttributesOf(entry) & 0x16;
    if ((special & ~attributes) != 0) continue;
    if (MatchesPattern(entry.name, pattern)) search_results_.push_back(UpperName(entry.name));
  }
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
  DosFolder& folder = m_.folder();
  DosFolder::Opened opened = folder.Open(std::string(name));
  if (opened.error == dos_error::kFileNotFound) {
    // Issues unpacked on Linux may keep lower-case names: find the name in any case.
    const std::string wanted = UpperName(name);
    std::string found;
    if (const auto entries = DosEntries(folder)) {
      for (const FolderEntry& candidate : *entries) {
        if (UpperName(candidate.name) == wanted && (found.empty() || candidate.name < found)) {
          found = candidate.name;
        }
      }
    }
    if (!found.empty()) opened = folder.Open(found);
  }
  if (!opened.reader) FailOn(name, opened.error);
  file.reader_ = std::move(opened.reader);
  file.name_ = name;
  file.pos_ = file.end_ = 0;
}

int Dos::Fill(TextFile& file) {
  if (file.pos_ < file.end_) return file.buffer_[file.pos_];
  const std::ptrdiff_t n = file.reader_->Read(file.buffer_.data(), file.buffer_.size());
  if (n < 0) FailOn(file.name_, dos_error::kDiskRead);
  file.pos_ = 0;
  file.end_ = static_cast<std::size_t>(n);
  return n == 0 ? -1 : file.buffer_[0];
}

// Character 26 ends the text of a file, wherever it stands.
bool Dos::AtEnd(TextFile& file) {
  if (!file.is_open()) FailOn(file.name_, dos_error::kFileNotOpen);
  const int next = Fill(file);
  return next < 0 || next == 26;
}

// A line ends at CR (with an LF right after it), or at a lone LF; what does not fit in
// `capacity` is skipped up to the line end. The buffer is scanned a stretch at a time, so
// that a line of megabytes costs little more than its reading.
std::size_t Dos::ReadLineInto(TextFile& file, char* out, std::size_t capacity) {
  if (!file.is_open()) FailOn(file.name_, dos_error::kFileNotOpen);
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

void Dos::Close(TextFile& file) {
  if (!file.is_open()) FailOn(file.name_, dos_error::kFileNotOpen);
  file.reader_.reset();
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
  FailOn({}, code);
}

void Dos::FailOn(std::string_view name, int code) {
  free_at_exit_ = heap_free_;
  file_at_exit_ = name;
  throw ProgramExit{code};
}

void Dos::RunExitSteps(int code) {
  for (const auto& step : exit_steps_) step(code);
}

}  // namespace rivex

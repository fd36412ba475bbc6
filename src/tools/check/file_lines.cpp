#include "tools/check/file_lines.h"

#include <stdexcept>

namespace rivex {

namespace {

// The whole of an entry of the folder, or an error: the reader's DOS has opened it by now.
std::string BytesOf(DosFolder& folder, const std::string& stored_name) {
  DosFolder::Opened opened = folder.Open(stored_name);
  if (!opened.reader) throw ProgramExit{opened.error};
  std::string bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::ptrdiff_t n = opened.reader->Read(chunk, sizeof chunk);
    if (n < 0) throw ProgramExit{dos_error::kDiskRead};
    if (n == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
  }
}

bool EndsText(char c) {
  return c == '\r' || c == '\n' || c == 26;
}

}  // namespace

FileLines::FileLines(Machine& machine, std::string_view dos_name, const std::string& stored_name,
                     std::size_t capacity)
    : m_(machine), capacity_(capacity) {
  m_.dos.OpenRead(file_, dos_name);
  bytes_ = BytesOf(m_.folder(), stored_name);
}

FileLines::~FileLines() {
  if (file_.is_open()) m_.dos.Close(file_);
}

// DOS gives each line as the reader keeps it; the bytes are walked alongside, only for what
// DOS drops, and every line DOS gives must be where the bytes have it.
bool FileLines::Next(FileLine& line) {
  if (m_.dos.AtEnd(file_)) {
    if (pos_ < bytes_.size() && bytes_[pos_] == 26) {
      after_end_mark_ = bytes_.size() - pos_ - 1;
      for (std::size_t i = pos_ + 1; i < bytes_.size(); ++i) {
        if (!EndsText(bytes_[i])) ++hidden_bytes_;
      }
    } else if (pos_ != bytes_.size()) {
      throw std::logic_error("the text of a file ends where its bytes go on");
    }
    return false;
  }
  line.number = ++number_;
  line.text =
      capacity_ <= 80 ? m_.dos.ReadLine<80>(file_).str() : m_.dos.ReadLine<255>(file_).str();
  std::size_t stop = pos_;
  while (stop < bytes_.size() && !EndsText(bytes_[stop])) ++stop;
  line.length = stop - pos_;
  if (bytes_.compare(pos_, line.text.size(), line.text) != 0 ||
      line.text.size() != std::min(line.length, capacity_)) {
    throw std::logic_error("line " + std::to_string(line.number) +
                           " of a file reads otherwise than its bytes have it");
  }
  line.cut_off =
      line.length > capacity_
          ? bytes_.substr(pos_ + capacity_, std::min<std::size_t>(line.length - capacity_, 41))
          : std::string();
  pos_ = stop;
  if (pos_ == bytes_.size()) {
    line.end = LineEnd::kNone;
  } else if (bytes_[pos_] == 26) {
    line.end = LineEnd::kEndMark;  // left in place: the text has ended
  } else if (bytes_[pos_] == '\n') {
    line.end = LineEnd::kLf;
    ++pos_;
  } else if (pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') {
    line.end = LineEnd::kCrLf;
    pos_ += 2;
  } else {
    line.end = LineEnd::kCr;
    ++pos_;
  }
  return true;
}

}  // namespace rivex

#include "tools/check/file_lines.h"

#include <stdexcept>

namespace rivex {

namespace {

// The start of what a cut drops that the findings quote.
constexpr std::size_t kCutOffQuoted = 41;

bool EndsText(int c) {
  return c == '\r' || c == '\n' || c == 26;
}

}  // namespace

// The entry is opened after DOS has opened it, so that it fails only where the reader fails.
FileLines::FileLines(Machine& machine, std::string_view dos_name, const std::string& stored_name,
                     std::size_t capacity)
    : m_(machine), capacity_(capacity) {
  m_.dos.OpenRead(file_, dos_name);
  DosFolder::Opened opened = m_.folder().Open(stored_name);
  if (!opened.reader) throw ProgramExit{opened.error};
  reader_ = std::move(opened.reader);
}

FileLines::~FileLines() {
  if (file_.is_open()) m_.dos.Close(file_);
}

int FileLines::Peek() {
  if (pos_ == end_) {
    const std::ptrdiff_t n = reader_->Read(stretch_.data(), stretch_.size());
    if (n < 0) throw ProgramExit{dos_error::kDiskRead};
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0) return -1;
  }
  return stretch_[pos_];
}

std::size_t FileLines::SkipText(std::string& kept, std::size_t keep) {
  std::size_t length = 0;
  while (Peek() >= 0) {
    std::size_t stop = pos_;
    while (stop < end_ && !EndsText(stretch_[stop])) ++stop;
    const std::size_t run = stop - pos_;
    if (length < keep) {
      kept.append(reinterpret_cast<const char*>(stretch_.data() + pos_),
                  std::min(run, keep - length));
    }
    length += run;
    pos_ = stop;
    if (stop < end_) break;
  }
  return length;
}

// DOS gives each line as the reader keeps it; the bytes are walked alongside, only for what
// DOS drops, and every line DOS gives must be where the bytes have it.
bool FileLines::Next(FileLine& line) {
  if (m_.dos.AtEnd(file_)) {
    if (Peek() == 26) {
      Take();
      for (int c = Peek(); c >= 0; Take(), c = Peek()) {
        ++after_end_mark_;
        if (!EndsText(c)) ++hidden_bytes_;
      }
    } else if (Peek() >= 0) {
      throw std::logic_error("the text of a file ends where its bytes go on");
    }
    return false;
  }
  line.number = ++number_;
  line.text =
      capacity_ <= 80 ? m_.dos.ReadLine<80>(file_).str() : m_.dos.ReadLine<255>(file_).str();
  std::string start;
  line.length = SkipText(start, capacity_ + kCutOffQuoted);
  if (start.compare(0, line.text.size(), line.text) != 0 ||
      line.text.size() != std::min(line.length, capacity_)) {
    throw std::logic_error("line " + std::to_string(line.number) +
                           " of a file reads otherwise than its bytes have it");
  }
  line.cut_off = line.length > capacity_ ? start.substr(capacity_) : std::string();
  const int next = Peek();
  if (next < 0) {
    line.end = LineEnd::kNone;
  } else if (next == 26) {
    line.end = LineEnd::kEndMark;  // left in place: the text has ended
  } else if (next == '\n') {
    line.end = LineEnd::kLf;
    Take();
  } else {
    Take();
    line.end = Peek() == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
    if (line.end == LineEnd::kCrLf) Take();
  }
  return true;
}

}  // namespace rivex

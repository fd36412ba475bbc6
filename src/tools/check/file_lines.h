// An issue or contents file line by line, as the reader reads it: through the machine's
// DOS, with its line ends, its capacity and character 26. The few facts DOS drops, the
// length of a line before its cut and how each line ended, come from the file's bytes,
// read alongside a stretch at a time: like the reader, the check holds bounded lines of a
// file of any size, never the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace rivex {

enum class LineEnd {
  kCrLf,
  kCr,       // a CR without an LF after it
  kLf,       // an LF without a CR before it
  kEndMark,  // character 26, which ends the text of the file
  kNone,     // the end of the file
};

struct FileLine {
  int number = 0;          // from 1
  std::string text;        // what the reader keeps of the line: at most the capacity
  std::size_t length = 0;  // the line's length in the file, before the cut
  std::string cut_off;     // the start of what the cut drops, at most 41 characters
  LineEnd end = LineEnd::kNone;
};

class FileLines {
 public:
  // Opens `dos_name` through the machine's DOS, as the reader opens it, and the entry
  // `stored_name` it opens through the machine's folder. Lines are kept to `capacity`,
  // 80 or 255. A failure of DOS ends with the ProgramExit the reader would end with.
  FileLines(Machine& machine, std::string_view dos_name, const std::string& stored_name,
            std::size_t capacity);
  ~FileLines();
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  // The next line, false at the end of the text.
  bool Next(FileLine& line);

  // Once the text has ended: whether character 26 ended it with more than line ends left
  // after it, and how many bytes follow it.
  bool EndMarkHidesText() const { return hidden_bytes_ > 0; }
  std::size_t BytesAfterEndMark() const { return after_end_mark_; }

 private:
  // The next byte of the entry, or -1 at its end; Take moves past it.
  int Peek();
  void Take() { ++pos_; }
  // Moves past the bytes up to the next line end or character 26, keeping the first `keep`
  // of them in `kept`; how many there were.
  std::size_t SkipText(std::string& kept, std::size_t keep);

  Machine& m_;
  TextFile file_;
  std::size_t capacity_;
  std::unique_ptr<FolderReader> reader_;
  std::array<std::uint8_t, 1 << 16> stretch_{};
  std::size_t pos_ = 0, end_ = 0;  // the bytes of the stretch not yet walked
  int number_ = 0;
  std::size_t hidden_bytes_ = 0, after_end_mark_ = 0;
};

}  // namespace rivex

// DOS: the directory search, text files, the heap budget, the program's end and its exit
// steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_string.h"
#include "platform/dos_folder.h"

namespace rivex {

class Machine;

// A DOS text-file variable. One that goes while open gives its handle back.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() = default;  // an open file's reader goes with it, and its handle
  bool is_open() const { return reader_ != nullptr; }

 private:
  friend class Dos;
  std::unique_ptr<FolderReader> reader_;
  std::string name_;  // as it was opened
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0, end_ = 0;
};

// A block of the program's heap; gives its bytes back to the budget when it goes.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(HeapBlock&& other) noexcept { *this = std::move(other); }
  HeapBlock& operator=(HeapBlock&& other) noexcept;
  ~HeapBlock() { Release(); }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  void Release();

 private:
  friend class Dos;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::int64_t* free_ = nullptr;
};

// The end of the program: thrown by Dos::Exit, caught at the program entry.
struct ProgramExit {
  int code;
};

// DOS error numbers.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kDiskRead = 100;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kHeapOverflow = 203;
}  // namespace dos_error

class Dos {
 public:
  static constexpr std::int64_t kHeapBytes = 100000;

  explicit Dos(Machine& m) : m_(m) {}

  // Directory search of the machine's folder. The result is the DOS error number of the
  // request (0 when a file was found) and the name found, in its upper-case 8.3 form.
  struct SearchResult {
    int error = 0;
    BoundedString<12> name;
  };
  SearchResult FindFirst(std::string_view pattern, std::uint8_t attributes);
  SearchResult FindNext();
  static bool MatchesPattern(std::string_view name83, std::string_view pattern);
  // Whether a DOS directory could hold the name, in upper case: a base of one to eight
  // characters, and an extension of one to three after a dot if there is one; no control
  // character, blank or any of " * + , / : ; < = > ? [ \ ] |. Only such names are found
  // by the search or by an opening's match in any case.
  static bool IsDosName(std::string_view name);

  // Text files. Every failure ends the program with the DOS error number.
  void OpenRead(TextFile& file, std::string_view name);
  bool AtEnd(TextFile& file);
  template <std::size_t Cap>
  BoundedString<Cap> ReadLine(TextFile& file) {
    std::array<char, Cap> chars;
    const std::size_t n = ReadLineInto(file, chars.data(), Cap);
    return BoundedString<Cap>(std::string_view(chars.data(), n));
  }
  void SkipLine(TextFile& file) { ReadLineInto(file, nullptr, 0); }
  void Close(TextFile& file);

  // The heap: a budget of kHeapBytes. An allocation beyond it ends the program with 203.
  HeapBlock Allocate(std::size_t size);
  std::int64_t FreeMemory() const { return heap_free_; }
  // The free memory at the moment the program ended.
  std::int64_t FreeMemoryAtExit() const { return free_at_exit_; }
  // The name of the file whose operation failed and ended the program, as the program gave
  // it; empty when the end was no failed operation on a named file.
  const std::string& FileAtExit() const { return file_at_exit_; }

  void InstallExitStep(std::function<void(int)> step) { exit_steps_.push_back(std::move(step)); }
  [[noreturn]] void Exit(int code);
  void RunExitSteps(int code);

 private:
  std::size_t ReadLineInto(TextFile& file, char* out, std::size_t capacity);
  int Fill(TextFile& file);  // -1 at the end of the file, else the next byte
  // Ends the program with `code`, a failed operation on the file `name` (empty: on none).
  [[noreturn]] void FailOn(std::string_view name, int code);

  Machine& m_;
  std::vector<std::string> search_results_;
  std::size_t search_next_ = 0;
  std::int64_t heap_free_ = kHeapBytes;
  std::int64_t free_at_exit_ = kHeapBytes;
  std::string file_at_exit_;
  std::vector<std::function<void(int)>> exit_steps_;
};

}  // namespace rivex

/*
 * Turns the end of a run into lines to print. The exit code is looked up among the DOS error
 * numbers, the file concerned goes in front and the number behind, and the archive's notes follow
 * as lines of their own.
 */
#include "hosts/messages/program_end.h"

#include "hosts/messages/message_text.h"
#include "platform/machine.h"

namespace rivex {

namespace {

// What each DOS error the program can end with means.
std::string_view ErrorWords(int code) {
  switch (code) {
    case dos_error::kFileNotFound:
      return "file not found";
    case dos_error::kPathNotFound:
      return "path not found";
    case dos_error::kTooManyOpenFiles:
      return "too many open files";
    case dos_error::kAccessDenied:
      return "access denied";
    case dos_error::kDiskRead:
      return "disk read error";
    case dos_error::kFileNotOpen:
      return "file not open";
    case dos_error::kNotOpenForInput:
      return "file not open for input";
    case dos_error::kHeapOverflow:
      return "out of memory";
    // A code without words of its own still gives a full message, told from others by its number:
    // 7 with no file reads "the program failed (error 7)", provided 7 is none of the cases above.
    default:
      return "the program failed";
  }
}

}  // namespace

std::string FailureMessage(int exit_code, std::string_view file) {
  std::string message = file.empty() ? std::string() : VisibleText(file) + ": ";
  return message.append(ErrorWords(exit_code)) + " (error " + std::to_string(exit_code) + ")";
}

std::vector<std::string> WordsAfterTheRun(int status, std::string_view file,
                                          const std::vector<std::string>& archive_notes) {
  std::vector<std::string> words;
  // Status 0 adds no failure line, so a run that ended well and left no notes gives an empty list.
  if (status != 0) words.push_back(FailureMessage(status, file));
  words.insert(words.end(), archive_notes.begin(), archive_notes.end());
  return words;
}

}  // namespace rivex

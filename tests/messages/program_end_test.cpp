// The line a failure leaves on standard error: the exit code in words, after the file.
#include "hosts/messages/program_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivex {
namespace {

TEST(FailureMessage, SaysTheErrorInWordsAfterTheFileConcerned) {
  struct Case {
    int code;
    std::string file, says;
  };
  const Case cases[] = {
      {2, "ZYRAN_C.003", "ZYRAN_C.003: file not found (error 2)"},
      {3, "ZYRAN.001", "ZYRAN.001: path not found (error 3)"},
      {5, "ZYRAN.001", "ZYRAN.001: access denied (error 5)"},
      {100, "ZYRAN.002", "ZYRAN.002: disk read error (error 100)"},
      {103, "ZYRAN.002", "ZYRAN.002: file not open (error 103)"},
      {203, "", "out of memory (error 203)"},
      {77, "", "the program failed (error 77)"},
      // A name from the folder cannot steer the terminal the line is read in.
      {2, "ZYRAN.0\x1b]0;owned\x07", "ZYRAN.0?]0;owned?: file not found (error 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.code, c.file), c.says) << c.code;
}

TEST(WordsAfterTheRun, TheFailureFirstThenTheArchiveNotesAndNothingForAGoodRun) {
  const std::vector<std::string> notes = {"left out: ART/BIG.ANS (a folder)",
                                          "ZYRAN.004 could not be read"};
  EXPECT_TRUE(WordsAfterTheRun(0, "", {}).empty());
  EXPECT_EQ(WordsAfterTheRun(0, "ZYRAN.001", notes), notes);
  EXPECT_EQ(WordsAfterTheRun(100, "ZYRAN.004", notes),
            (std::vector<std::string>{"ZYRAN.004: disk read error (error 100)", notes[0],
                                      notes[1]}));
}

}  // namespace
}  // namespace rivex

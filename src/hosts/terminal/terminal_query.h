// What the terminal can do, asked of the terminal itself at start: whether it takes 24-bit
// colour (it sets a colour and reports it back), whether it draws kitty graphics (it answers
// a query of the protocol) or sixel pictures (feature 4 of its device attributes). The
// device attributes request goes last: every terminal answers it, so its answer says that
// all answers are in.
#pragma once

#include <string>
#include <string_view>

namespace rivex {

struct TerminalAnswers {
  bool truecolour = false;
  bool kitty_graphics = false;
  bool sixel = false;
  bool complete = false;  // the device attributes came, and with them every answer
};

// The questions, in one write; they show nothing and leave the colours as they were.
std::string_view TerminalQuestions();

// Reads the answers from what the terminal sends, in pieces as they come. Anything else
// (keys typed meanwhile) is passed over.
class AnswerReader {
 public:
  void Feed(std::string_view bytes);
  const TerminalAnswers& answers() const { return answers_; }

 private:
  void TakeAnswer(std::string_view answer);

  std::string pending_;
  TerminalAnswers answers_;
};

}  // namespace rivex

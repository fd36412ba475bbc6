// What the terminal can do, asked of the terminal itself at start: whether it takes 24-bit
// colour (it sets a colour and reports it back), whether it draws kitty graphics (it answers
// a query of the protocol) or sixel pictures (feature 4 of its device attributes), and how
// many pixels its cells and its text area have. The device attributes request goes last:
// every terminal answers it, so its answer says that all answers are in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_screen.h"

namespace rivex {

struct TerminalAnswers {
  bool truecolour = false;
  bool kitty_graphics = false;
  bool sixel = false;
  CellSize cell;                // the pixels of a cell, as reported
  CellSize text_area;           // the pixels of the whole text area, as reported
  bool kitty_keyboard = false;  // it answered for the kitty keyboard protocol's flags
  PaletteAnswers palette;       // the 16 palette entries' colours, as it gave them
  bool complete = false;        // the device attributes came, and with them every answer
};

// How the mode 13h picture is drawn: in half blocks, or in pixels by one of two protocols.
enum class Graphics { kBlocks, kSixel, kKitty };

// What RIVEX_GRAPHICS asks for (kitty, sixel or blocks); nothing when it is unset or names
// none of them.
std::optional<Graphics> ForcedGraphics(const char* rivex_graphics);
// What the terminal said it draws: kitty graphics before sixel, else half blocks.
Graphics GraphicsFromAnswers(const TerminalAnswers& answers);
// The pixels of a cell: as the terminal reported them, else its text area's pixels shared
// among its cells, else the window's pixels the terminal has told the kernel (`pixel_width`
// and `pixel_height`, zero where it has not) shared the same way; held to the range of
// BoundedCell. Unknown without any.
CellSize CellSizeFrom(const TerminalAnswers& answers, int columns, int rows, int pixel_width,
                      int pixel_height);

// What the environment leaves open about the terminal, and so is asked.
struct TerminalUnknowns {
  bool colour = false;    // whether it takes 24-bit colour
  bool graphics = false;  // how it draws pictures (sixel comes with the device attributes)
  bool cell = false;      // the pixels of a cell, for a picture in pixels
  // tmux or GNU screen: they take an APC string for a title of their own and pass no kitty
  // graphics on, so the kitty question is not asked.
  bool multiplexer = false;
};
// The questions for what is open, and those always asked, in one write, the device
// attributes last. They show nothing and leave the colours as they were.
std::string TerminalQuestions(const TerminalUnknowns& unknown);
// Every question.
std::string TerminalQuestions();
// Whether TERM names tmux or GNU screen (screen, screen-256color, screen.xterm-256color,
// tmux-256color...).
bool IsMultiplexer(const char* term);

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

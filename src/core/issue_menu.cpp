/*
 * Draws the issue list with its title art and runs the key loop that picks an issue. IssueMenu
 * resets the list state, has DrawScreen build the screen while the palette is black, then repaints
 * just the rows through DrawList as keys arrive. TopEntry to LastEntry is the stretch of the
 * catalogue on show; both move together, so its length stays fixed during a call. Enter turns the
 * selected file name into the number returned.
 */
#include "core/issue_menu.h"

#include <string>
#include <string_view>

#include "platform/flush_keyboard.h"
#include "platform/key_codes.h"
#include "platform/number_text.h"

namespace rivex {

namespace {

constexpr std::uint8_t kSelectedAttr = 13;
constexpr std::uint8_t kEntryAttr = 5;
constexpr int kDescriptionColumn = 14;
constexpr int kTitleRow = 6, kHeaderRow = 7, kHelpRow = 16;

using namespace keys;

constexpr std::string_view kHelpLine =
    "~07Up/Dn~08\xC4~07to~08\xC4~07select~08\xC4~07an~08\xC4~07issue,~08\xC4~07Esc~08\xC4"
    "~07to~08\xC4~07Quit";
constexpr std::string_view kColumnHeader =
    "~07FileName...  Description...                                                  ";

// Text padded with blanks to `width`, so that a row written over a longer one leaves
// nothing of it behind.
String255 Padded(std::string_view text, std::size_t width) {
  String255 s(text);
  while (s.size() < width) s.Append(' ');
  return s;
}

}  // namespace

std::int16_t IssueNumberOf(const BoundedString<12>& file_name) {
  const std::size_t dot = file_name.Pos(".");
  if (dot == 0) return 0;
  // Pos counts from 1 and substr from 0, so the dot's position is already the start of the
  // extension: for ZYRAN.012 it is 6, giving "012".
  const auto number = ReadNumber(file_name.view().substr(dot, 3));
  return number ? static_cast<std::int16_t>(*number) : 0;
}

void IssueMenuScreen::DrawScreen() {
  // Saved before blacking, because FadeIn climbs to the saved values; the other way round it would
  // stay black.
  fades_.SavePalette();
  fades_.BlackPalette();
  m_.console.ClearWindow();
  titles_.DrawIssueArt();

  DrawMenuRules(m_, kTitleRow, kHelpRow);
  colour_.WriteCodedCentred(kTitleRow, MenuTitleLine());
  colour_.WriteCodedCentred(kHelpRow, kHelpLine);
  colour_.WriteCodedCentred(kHeaderRow, kColumnHeader);

  DrawList();
  probe_.CursorOff();
  fades_.FadeIn();
  FlushKeyboard(m_);
}

void IssueMenuScreen::DrawList() {
  m_.console.WindowGoto(1, kFirstListRow);
  for (int k = TopEntry; k <= LastEntry; ++k) {
    const IssueEntry& entry = catalogue_.Entry(k);
    direct_.WriteAttr = k == SelectedEntry ? kSelectedAttr : kEntryAttr;
    const auto row = static_cast<std::int16_t>(m_.console.WindowRow());
    direct_.WriteBuffer = Padded(entry.FileName.view(), kDescriptionColumn - 1);
    direct_.WriteAt(1, row);
    direct_.WriteBuffer = Padded(entry.Description.view(), kScreenColumns - kDescriptionColumn + 1);
    direct_.WriteAt(kDescriptionColumn, row);
    m_.console.WindowGoto(1, row + 1);
  }
}

std::int16_t IssueMenuScreen::IssueMenu() {
  const int count = catalogue_.EntryCount;
  TopEntry = 1;
  SelectedEntry = 1;
  // With 20 issues this is 7, with 3 it is 3; with none it is 0 and DrawList draws no row.
  LastEntry = static_cast<std::int8_t>(count >= kListRows ? kListRows : count);
  DrawScreen();

  bool draw = true;
  for (;;) {
    if (draw) DrawList();
    draw = true;
    FlushKeyboard(m_);
    retrace_.WaitRetraceEnd();
    const std::uint8_t key = m_.keyboard.ReadKey();
    // Does not return, so Esc never reaches the tests below.
    if (key == kEsc) farewell_.FarewellShow();
    if (key == kEnter) {
      const std::int16_t number = IssueNumberOf(catalogue_.Entry(SelectedEntry).FileName);
      fades_.FadeOut();
      m_.console.ClearWindow();
      m_.console.SetTextMode(3);
      probe_.CursorOff();
      return number;
    }
    if (key != kExtended) continue;  // any other key: the list is drawn again, unchanged
    // An extended key takes two reads; left unread, the scan code would pass for the next key.
    const std::uint8_t scan = m_.keyboard.ReadKey();
    if (scan == kUp && SelectedEntry > 1) {
      --SelectedEntry;
      if (SelectedEntry < TopEntry) {
        --TopEntry;
        --LastEntry;
      }
    } else if (scan == kDown && SelectedEntry < count) {
      ++SelectedEntry;
      // With 10 issues and 1 to 7 on show, Down from 7 selects 8 and shows 2 to 8.
      if (SelectedEntry > LastEntry) {
        ++TopEntry;
        ++LastEntry;
      }
    } else {
      draw = false;  // a refused move, or another extended key, draws nothing
    }
  }
}

}  // namespace rivex

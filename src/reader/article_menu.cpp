/*
 * Runs the list of an issue's articles: it draws the screen, then loops over keys that move the
 * selection, open the pager or leave. TopArticle and LastArticle bound the visible rows and
 * SelectedArticle lies between them when there are contents lines. Moves redraw only the list,
 * while a return from the pager needs the whole screen.
 */
#include "reader/article_menu.h"

#include <string>
#include <string_view>

#include "platform/flush_keyboard.h"
#include "platform/key_codes.h"
#include "writers/menu_frame.h"

namespace rivex {

namespace {

constexpr std::uint8_t kSelectedAttr = 13;
constexpr std::uint8_t kArticleAttr = 5;
constexpr int kTitleRow = 1, kHeaderRow = 2, kHelpRow = 13;

using namespace keys;

constexpr std::string_view kHelpLine =
    "~07Up/Dn~08\xC4~07to~08\xC4~07select~08\xC4~07an~08\xC4~07article,~08\xC4~07Esc~08\xC4"
    "~07to~08\xC4~07Quit";
constexpr std::string_view kColumnHeader =
    "~07Section...         Description...                         Author...";

}  // namespace

void ArticleMenuScreen::FullDraw(ArticleIndex& index) {
  // The palette stays black while the screen is built, so the drawing appears only with the
  // fade-in.
  fades_.BlackPalette();
  m_.console.ClearWindow();
  titles_.DrawArticleArt();

  DrawMenuRules(m_, kTitleRow, kHelpRow);
  colour_.WriteCodedCentred(kTitleRow, MenuTitleLine());
  colour_.WriteCodedCentred(kHelpRow, kHelpLine);
  colour_.WriteCoded(kColumnHeader, 1, kHeaderRow);

  DrawList(index);
  probe_.CursorOff();
  fades_.FadeIn();
  FlushKeyboard(m_);
}

// Rows are written over, not cleared: contents lines are shown as typed, codes and all.
void ArticleMenuScreen::DrawList(ArticleIndex& index) {
  m_.console.WindowGoto(1, kFirstListRow);
  for (int k = index.TopArticle; k <= index.LastArticle; ++k) {
    direct_.WriteAttr = k == index.SelectedArticle ? kSelectedAttr : kArticleAttr;
    direct_.WriteRow(index.ContentsLine(k));
  }
}

void ArticleMenuScreen::ArticleMenu(ArticleIndex& index) {
  index.TopArticle = 1;
  index.SelectedArticle = 1;
  // With no contents lines LastArticle is 0, below TopArticle, and DrawList writes no rows.
  index.LastArticle = index.ContentsCount < kListRows ? index.ContentsCount : kListRows;
  fades_.SavePalette();  // once a visit: every later fade-in of the menu returns to it
  FullDraw(index);

  bool draw = true;
  for (;;) {
    if (draw) DrawList(index);
    draw = true;
    FlushKeyboard(m_);
    retrace_.WaitRetraceEnd();
    std::uint8_t key = m_.keyboard.ReadKey();
    if (key == kExtended) {
      // An extended key arrives as two reads, the prefix and then its scan code; both must be
      // taken or the second would pass for a key of its own.
      const std::uint8_t scan = m_.keyboard.ReadKey();
      if (scan == kUp && index.SelectedArticle > 1) {
        --index.SelectedArticle;
        // Both ends move together to keep the window's size: with rows 3 to 12 shown, going up to
        // article 2 shows 2 to 11.
        if (index.SelectedArticle < index.TopArticle) {
          --index.TopArticle;
          --index.LastArticle;
        }
      } else if (scan == kDown && index.SelectedArticle < index.ContentsCount) {
        ++index.SelectedArticle;
        if (index.SelectedArticle > index.LastArticle) {
          ++index.TopArticle;
          ++index.LastArticle;
        }
      } else if (scan == kEsc) {
        key = kEsc;  // an extended code 27 leaves the menu as Esc does
      } else {
        draw = false;  // a refused move, or another extended key, draws nothing
      }
    }
    if (key == kEsc) {
      fades_.FadeOut();
      m_.console.ClearWindow();
      m_.console.SetTextMode(3);
      return;
    }
    if (key == kEnter) {
      pager_.ShowArticle(index, index.SelectedArticle);
      // The pager returns with a cleared screen and a black palette, so art, rules and list are
      // all drawn again.
      FullDraw(index);
    }
  }
}

}  // namespace rivex

// The article menu: the screen of an open issue, its contents lines as a scrolling list of
// at most 10 rows over the article title art; Enter opens the pager, Esc leaves the issue.
#pragma once

#include "effects/palette_fades.h"
#include "effects/title_screens.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "reader/article_index.h"
#include "reader/article_pager.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

namespace rivex {

class ArticleMenuScreen {
 public:
  static constexpr int kListRows = 10;
  static constexpr int kFirstListRow = 3;

  ArticleMenuScreen(Machine& machine, PaletteFades& fades, RetraceWait& retrace,
                    DirectWriter& direct, ColourWriter& colour, DisplayProbe& probe,
                    TitleScreens& titles, ArticlePager& pager)
      : m_(machine),
        fades_(fades),
        retrace_(retrace),
        direct_(direct),
        colour_(colour),
        probe_(probe),
        titles_(titles),
        pager_(pager) {}

  // Runs the menu on the index's contents until Esc; returns with the screen faded out,
  // cleared and in a fresh text mode 3. The list state lives in the index.
  void ArticleMenu(ArticleIndex& index);

 private:
  void FullDraw(ArticleIndex& index);
  void DrawList(ArticleIndex& index);

  Machine& m_;
  PaletteFades& fades_;
  RetraceWait& retrace_;
  DirectWriter& direct_;
  ColourWriter& colour_;
  DisplayProbe& probe_;
  TitleScreens& titles_;
  ArticlePager& pager_;
};

}  // namespace rivex

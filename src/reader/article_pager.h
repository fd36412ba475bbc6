// The article pager: the lines of one article, 24 at a time on rows 1 to 24 under a
// status row, with "~" colour codes shown as colour; scrolls by line and by page.
#pragma once

#include <cstdint>

#include "effects/palette_fades.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "reader/article_index.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

namespace rivex {

// The issue-file lines the pager shows for an article: it skips the first `skip` lines and
// copies the next `count`, which is `wanted` cut to the 5,000 lines it has room for.
struct ArticleSpan {
  int skip = 0;
  int wanted = 0;
  int count = 0;
};
ArticleSpan ArticleSpanOf(const ArticleIndex& index, std::int16_t number);

class ArticlePager {
 public:
  static constexpr int kViewRows = 24;

  ArticlePager(Machine& machine, PaletteFades& fades, RetraceWait& retrace, DirectWriter& direct,
               ColourWriter& colour, DisplayProbe& probe)
      : m_(machine),
        fades_(fades),
        retrace_(retrace),
        direct_(direct),
        colour_(colour),
        probe_(probe) {}

  // Shows article `number` of the open issue until Esc; returns with the screen faded
  // out, cleared, in a fresh text mode 3 and the palette black.
  void ShowArticle(ArticleIndex& index, std::int16_t number);

  // The state of one call.
  std::int16_t ArticleLineCount = 0;
  std::int16_t TopLine = 1;
  std::int16_t BottomLine = 0;

 private:
  void DrawStatusRow(const ArticleIndex& index);
  void ReadArticle(ArticleIndex& index, std::int16_t number);
  void DrawView(ArticleIndex& index);

  Machine& m_;
  PaletteFades& fades_;
  RetraceWait& retrace_;
  DirectWriter& direct_;
  ColourWriter& colour_;
  DisplayProbe& probe_;
};

}  // namespace rivex

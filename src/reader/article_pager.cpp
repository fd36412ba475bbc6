#include "reader/article_pager.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/flush_keyboard.h"
#include "platform/key_codes.h"

namespace rivex {

namespace {

constexpr std::uint8_t kStatusAttr = 0x57;  // light grey on magenta
constexpr std::uint8_t kTextAttr = 7;
constexpr int kStatusRow = 25;
using namespace keys;

String255 Blanks(std::size_t count) {
  return String255(std::string(count, ' '));
}

String255 LineOf(const HeapBlock& copy) {
  return String255(
      std::string_view(reinterpret_cast<const char*>(copy.data()) + 1, copy.data()[0]));
}

// The pager's line copies go back to the heap when it returns, however it returns.
class ReleaseLines {
 public:
  ReleaseLines(ArticleIndex& index, const std::int16_t& count) : index_(index), count_(count) {}
  ~ReleaseLines() {
    for (int k = 0; k < count_; ++k) index_.ArticleLines[k].Release();
  }

 private:
  ArticleIndex& index_;
  const std::int16_t& count_;
};

}  // namespace

void ArticlePager::DrawStatusRow(const ArticleIndex& index) {
  m_.console.WindowGoto(1, kStatusRow);
  direct_.WriteAttr = kStatusAttr;
  direct_.WriteRow(Blanks(kScreenColumns));
  direct_.WriteAttr = kStatusAttr;
  direct_.WriteBuffer = Blanks(54);
  direct_.WriteBuffer.Append("Up/Dn scroll  ESC quit");
  direct_.WriteAt(1, kStatusRow);
  direct_.WriteCentred(kStatusRow, String255("Rivex 1.O1"));
  direct_.WriteBuffer.Assign(" ");
  direct_.WriteBuffer.Append(index.IssueTitle.view());
  direct_.WriteAt(1, kStatusRow);
  direct_.WriteAttr = kTextAttr;
}

// With both markers the article is the lines between them; without START it runs from the
// first line to the END line; without END, or with END not after START, it is empty.
ArticleSpan ArticleSpanOf(const ArticleIndex& index, std::int16_t number) {
  const bool known = number >= 1 && number <= ArticleIndex::kMaxArticles;
  const int start = known ? index.ArticleStart[number - 1] : -1;
  const int end = known ? index.ArticleEnd[number - 1] : -1;
  ArticleSpan span;
  span.skip = std::max(start, 0);
  span.wanted = std::max(end - start - 1, 0);
  span.count = std::min(span.wanted, ArticleIndex::kMaxArticleLines);
  return span;
}

// Copies the lines between the article's two markers from the issue file onto the heap;
// an article of more than 5,000 lines keeps its first 5,000.
void ArticlePager::ReadArticle(ArticleIndex& index, std::int16_t number) {
  const ArticleSpan span = ArticleSpanOf(index, number);
  Dos& dos = m_.dos;
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());
  for (int k = 0; k < span.skip; ++k) dos.SkipLine(index.IssueFile);
  ArticleLineCount = 0;
  for (int k = 0; k < span.count; ++k) {
    index.LineBuffer = dos.ReadLine<255>(index.IssueFile);
    HeapBlock copy = dos.Allocate(index.LineBuffer.size() + 1);
    copy.data()[0] = static_cast<std::uint8_t>(index.LineBuffer.size());
    std::copy_n(index.LineBuffer.data(), index.LineBuffer.size(), copy.data() + 1);
    index.ArticleLines[k] = std::move(copy);
    ++ArticleLineCount;
  }
}

void ArticlePager::DrawView(ArticleIndex& index) {
  retrace_.WaitRetraceEnd();
  std::int8_t row = 1;
  for (int k = TopLine; k <= BottomLine; ++k, ++row) {
    direct_.WriteBuffer = Blanks(kScreenColumns);
    direct_.WriteAt(1, row);
    colour_.WriteCoded(LineOf(index.ArticleLines[k - 1]), 1, row);
  }
  m_.console.WindowGoto(1, 1);
}

void ArticlePager::ShowArticle(ArticleIndex& index, std::int16_t number) {
  fades_.SavePalette();
  fades_.FadeOut();
  m_.console.ClearWindow();
  m_.console.SetTextMode(3);
  probe_.CursorOff();
  m_.console.ClearWindow();
  fades_.BlackPalette();

  DrawStatusRow(index);
  ArticleLineCount = 0;
  const ReleaseLines release(index, ArticleLineCount);
  ReadArticle(index, number);
  TopLine = 1;
  BottomLine = std::min<std::int16_t>(ArticleLineCount, kViewRows);

  for (int k = TopLine; k <= BottomLine; ++k) {
    colour_.WriteCoded(LineOf(index.ArticleLines[k - 1]), 1, static_cast<std::int8_t>(k));
  }
  fades_.FadeIn();
  m_.console.SetWindow(1, 1, kScreenColumns, kViewRows);
  retrace_.WaitRetraceEnd();
  FlushKeyboard(m_);

  bool draw = true;
  for (;;) {
    if (draw) DrawView(index);
    draw = true;
    FlushKeyboard(m_);
    const std::uint8_t key = m_.keyboard.ReadKey();
    if (key == kEsc) {
      fades_.FadeOut();
      m_.console.ClearWindow();
      m_.console.SetTextMode(3);
      fades_.BlackPalette();
      return;
    }
    if (key != kExtended) continue;  // any other key: the view is drawn again, unchanged
    const std::uint8_t scan = m_.keyboard.ReadKey();
    if (scan == kUp && TopLine > 1) {
      --TopLine;
      --BottomLine;
    } else if (scan == kDown && BottomLine < ArticleLineCount) {
      ++TopLine;
      ++BottomLine;
    } else if (scan == kPageUp && TopLine != 1) {
      if (TopLine - kViewRows < 1) {
        TopLine = 1;
        BottomLine = kViewRows;
      } else {
        TopLine -= kViewRows;
        BottomLine -= kViewRows;
      }
    } else if (scan == kPageDown && BottomLine != ArticleLineCount) {
      if (BottomLine + kViewRows > ArticleLineCount) {
        TopLine = static_cast<std::int16_t>(ArticleLineCount - (kViewRows - 1));
        BottomLine = ArticleLineCount;
      } else {
        TopLine += kViewRows;
        BottomLine += kViewRows;
      }
    } else {
      draw = false;  // a refused move, or another extended key, draws nothing
    }
  }
}

}  // namespace rivex

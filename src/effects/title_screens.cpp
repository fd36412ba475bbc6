#include "effects/title_screens.h"

#include "assets/assets.h"

namespace rivex {

// One write-line a line: the line end that each call appends is part of the art's design.
void TitleScreens::DrawIssueArt() {
  for (const ArtLine& line : IssueArt) ansi_.WriteLine(ansi_.AnsiOut, line.view());
}

void TitleScreens::DrawArticleArt() {
  for (const ArtLine& line : ArticleArt) ansi_.WriteLine(ansi_.AnsiOut, line.view());
}

}  // namespace rivex

/*
 * Builds the index of an issue from its two text files. OpenIssue reads the contents lines, then
 * goes over the issue file twice, first for the title and then for the START and END markers. Both
 * passes read from where the file stands, so it is opened again before each. The marker tables
 * hold line numbers counted from 1, which the pager later uses to find an article's text.
 */
#include "reader/article_index.h"

#include <string>

#include "platform/bounded_string.h"
#include "platform/number_text.h"

namespace rivex {

namespace {

std::string NumberedName(std::string_view base, std::int16_t number) {
  // Issue 7 ends in "007", 42 in "042" and 123 in "0123".
  return std::string(base) + (number <= 9 ? "00" : "0") + std::to_string(number);
}

// A marker is the keyword, one character, and a number before the first ";"; the ";" may
// stand at most `reach` characters after the keyword's first letter.
std::optional<std::int32_t> ReadMarker(String255& line, std::string_view keyword,
                                       std::size_t reach) {
  const std::size_t p = line.Pos(keyword);
  if (p == 0) return std::nullopt;
  // Positions count from 1 and 0 means not found, so a line without ";" passes this test. "START
  // 123;" has it at 10, just within 1 + 9; "START 1234;" is refused and left uncut.
  if (line.Pos(";") > p + reach) return std::nullopt;
  // Removes everything up to the keyword and the one character after it, so "START 12;" leaves
  // "12;" and the next step "12".
  line.Delete(1, p + keyword.size());
  if (const std::size_t semicolon = line.Pos(";")) line.Truncate(semicolon - 1);
  return ReadNumber(line.view());
}

// Marker numbers without an entry (0, negative, above 100) leave the line as article text.
void Record(ArticleIndex& index, std::array<std::int16_t, ArticleIndex::kMaxArticles>& table,
            std::optional<std::int32_t> number) {
  // A later marker for the same article replaces the earlier one.
  if (number && IsArticleNumber(*number)) table[*number - 1] = index.LineNumber;
}

}  // namespace

BoundedString<30> IssueFileNameFor(std::int16_t number) {
  return BoundedString<30>(NumberedName("ZYRAN.", number));
}

BoundedString<12> ContentsFileNameFor(std::int16_t number) {
  return BoundedString<12>(NumberedName("ZYRAN_C.", number));
}

bool IsTitleLine(const String255& line) {
  return line.Pos("%ISSUE") != 0;
}

String255 TitleTextOf(String255 line) {
  const std::size_t p = UpperCopy(line).Pos("%ISSUE");
  // The tag's six characters and the one after it go: "%ISSUE 5% News" becomes "5% News", and then
  // "5 News".
  line.Delete(1, p + 6);
  if (const std::size_t percent = line.Pos("%")) line.Delete(percent, 1);
  return TrimLeading(line);
}

BoundedString<30> TitleFromLine(String255 line) {
  return BoundedString<30>(TitleTextOf(line));
}

std::optional<std::int32_t> ReadStartMarker(String255& line) {
  return ReadMarker(line, "START", 9);
}

std::optional<std::int32_t> ReadEndMarker(String255& line) {
  return ReadMarker(line, "END", 6);
}

LineMarks ReadMarks(String255& line) {
  if (line.empty()) return {};
  LineMarks marks;
  // START must come first, as its cut decides what END sees. "START 5; END 4;" is cut to "5" and
  // gives no END, while in "START 5 END 4;" the ";" is too far off for START, so the uncut line
  // gives END 4.
  marks.start = ReadStartMarker(line);
  marks.end = ReadEndMarker(line);
  return marks;
}

void ApplyStartRule(ArticleIndex& index) {
  Record(index, index.ArticleStart, ReadStartMarker(index.LineBuffer));
}

void ApplyEndRule(ArticleIndex& index) {
  Record(index, index.ArticleEnd, ReadEndMarker(index.LineBuffer));
}

void ReadContents(Machine& machine, ArticleIndex& index) {
  index.ContentsCount = 0;
  while (index.ContentsCount < ArticleIndex::kMaxContentsLines &&
         !machine.dos.AtEnd(index.ContentsFile)) {
    index.ContentsLine(index.ContentsCount + 1) = machine.dos.ReadLine<80>(index.ContentsFile);
    // Counted only after the line is stored, so a failed read leaves the count at the lines that
    // arrived.
    ++index.ContentsCount;
  }
}

void TitlePass(Machine& machine, ArticleIndex& index) {
  while (!machine.dos.AtEnd(index.IssueFile)) {
    index.LineBuffer = machine.dos.ReadLine<255>(index.IssueFile);
    if (IsTitleLine(index.LineBuffer)) {
      index.IssueTitle = TitleFromLine(index.LineBuffer);
      return;
    }
  }
}

void MarkerPass(Machine& machine, ArticleIndex& index, OpeningSteps& steps) {
  index.LineNumber = 1;
  while (!machine.dos.AtEnd(index.IssueFile)) {
    index.LineBuffer = machine.dos.ReadLine<255>(index.IssueFile);
    const LineMarks marks = ReadMarks(index.LineBuffer);
    Record(index, index.ArticleStart, marks.start);
    Record(index, index.ArticleEnd, marks.end);
    // Reported for every line, including marker numbers that Record passed over.
    steps.LineMarked(index.LineNumber, marks);
    // A signed 16-bit line number reaches no further; wrapping would mark the wrong lines.
    if (index.LineNumber == ArticleIndex::kLastMarkerLine) return;
    ++index.LineNumber;
  }
}

void MarkerPass(Machine& machine, ArticleIndex& index) {
  OpeningSteps none;
  MarkerPass(machine, index, none);
}

void OpenIssue(Machine& m, ArticleIndex& index, std::int16_t number, OpeningSteps& steps) {
  Dos& dos = m.dos;
  index.IssueFileName = IssueFileNameFor(number);
  index.IssueTitle = index.IssueFileName;
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());
  index.ContentsFileName = ContentsFileNameFor(number);
  // Only failures from here on can be waived by the steps; one in opening the issue file above
  // goes straight to the caller.
  try {
    dos.OpenRead(index.ContentsFile, index.ContentsFileName.view());
    steps.FilesOpened();
    ReadContents(m, index);
    steps.ContentsRead();
    dos.Close(index.ContentsFile);
  } catch (const ProgramExit& exit) {
    if (!steps.GoOnWithoutContents(exit.code)) throw;
  }
  dos.Close(index.IssueFile);
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());

  index.ArticleStart.fill(-1);
  index.ArticleEnd.fill(-1);
  TitlePass(m, index);
  // The title pass stopped just after the title line, but marker line numbers must count from the
  // top of the file.
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());
  MarkerPass(m, index, steps);
}

}  // namespace rivex

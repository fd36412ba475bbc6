#include "tools/check/magazine_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/issue_catalogue.h"
#include "core/issue_menu.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/number_text.h"
#include "reader/article_index.h"
#include "reader/article_pager.h"
#include "tools/check/file_lines.h"
#include "tools/check/marker_looks.h"
#include "writers/colour_writer.h"

namespace rivex {

namespace {

constexpr std::string_view kContentsSearchPattern = "ZYRAN_C.0??";
constexpr std::size_t kDescriptionCapacity = decltype(IssueEntry::Description)::kCapacity;
constexpr std::size_t kTitleCapacity = decltype(ArticleIndex::IssueTitle)::kCapacity;
constexpr std::size_t kContentsCapacity =
    decltype(ArticleIndex::ContentsLines)::value_type::kCapacity;
constexpr std::size_t kLineCapacity = String255::kCapacity;
// No article line the pager shows lies further down than this.
constexpr int kLastShownLine = ArticleIndex::kLastMarkerLine + ArticleIndex::kMaxArticleLines;
// A file of millions of lines may give a finding on every one; what is held and said of a
// file stays bounded, and this many of a kind already say what is wrong with it.
constexpr int kMostOfAKind = 1000;

std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// Text of a file, quoted as the screen shows it; a long one cut with "...".
std::string Quote(std::string_view text, std::size_t most = 40) {
  if (text.size() <= most) return "\"" + Shown(text) + "\"";
  return "\"" + Shown(text.substr(0, most)) + "...\"";
}

std::string Marker(bool start, std::int32_t number) {
  return std::string(start ? "START " : "END ") + std::to_string(number) + ";";
}

// "and 1 more code", "and 3 more codes".
std::string More(long long n, const char* one, const char* many) {
  return "and " + Count(n) + " more " + (n == 1 ? one : many);
}

// "a tab", "byte 1": a control character by what it is.
std::string ControlName(std::uint8_t byte) {
  if (byte == 9) return "a tab";
  if (byte == 27) return "an escape character";
  return "byte " + std::to_string(byte);
}

bool IsControl(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 32 || byte == 127;
}

// The first control character of a text and how many there are.
struct Controls {
  std::size_t first = 0;  // from 0
  int count = 0;
};
Controls ControlsOf(std::string_view text) {
  Controls found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsControl(text[i])) continue;
    if (found.count++ == 0) found.first = i;
  }
  return found;
}

std::string ControlMessage(std::string_view text, const Controls& controls) {
  const auto byte = static_cast<std::uint8_t>(text[controls.first]);
  std::string message = ControlName(byte) + " at character " + std::to_string(controls.first + 1) +
                        " shows as the picture " + Quote(text.substr(controls.first, 1));
  if (controls.count > 1) {
    message += " (" + More(controls.count - 1, "control character", "control characters") +
               " on this line)";
  }
  return message;
}

// The colour codes of a text that is shown without reading them.
struct Codes {
  std::size_t first = 0;
  int count = 0;
};
Codes CodesOf(std::string_view text) {
  Codes found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!ColourWriter::CodeAt(text, i)) continue;
    if (found.count++ == 0) found.first = i;
  }
  return found;
}

// "is the one after it", "are the 3 after it".
std::string After(long long n) {
  return n == 1 ? "is the one after it" : "are the " + Count(n) + " after it";
}

std::string Lines(long long n) {
  return Count(n) + (n == 1 ? " line" : " lines");
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What the colour-code writer makes of the "~"s of a line: of each kind a "~" may give, the
// first and how many, and how wide the line is on screen once its codes are read.
struct Tildes {
  // The kinds a "~" may give, in the order they are said.
  static constexpr FindingKind kKinds[] = {FindingKind::kCodeMistyped, FindingKind::kCodeOddForm,
                                           FindingKind::kTildeShown};
  struct Seen {
    std::size_t first = 0;
    int count = 0;
  };
  std::array<Seen, std::size(kKinds)> seen{};
  std::size_t width = 0;

  void Note(FindingKind kind, std::size_t at) {
    Seen& of_kind = seen[std::ranges::find(kKinds, kind) - std::begin(kKinds)];
    if (of_kind.count++ == 0) of_kind.first = at;
  }
};

Tildes TildesOf(std::string_view text) {
  Tildes tildes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '~') {
      ++tildes.width;
      continue;
    }
    if (ColourWriter::CodeAt(text, i)) {
      if (i + 2 >= text.size() || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2])) {
        tildes.Note(FindingKind::kCodeOddForm, i);
      }
      i += 2;
      continue;
    }
    ++tildes.width;
    // Two tildes show one when a code follows: the first one is meant to be seen.
    if (i + 1 < text.size() && text[i + 1] == '~') continue;
    const bool one_digit = i + 2 < text.size() && IsDigit(text[i + 1]) && IsLetter(text[i + 2]);
    const bool past_colours = i + 2 < text.size() && IsDigit(text[i + 1]) && IsDigit(text[i + 2]);
    tildes.Note(one_digit || past_colours ? FindingKind::kCodeMistyped : FindingKind::kTildeShown,
                i);
  }
  return tildes;
}

// What the first "~" of a kind on a line shows, and how many more there are.
std::string TildeMessage(FindingKind kind, std::string_view text, const Tildes::Seen& seen) {
  const std::string_view written = text.substr(seen.first, 3);
  const std::string more =
      seen.count > 1 ? " (and " + Count(seen.count - 1) + " more on this line)" : "";
  if (kind == FindingKind::kCodeOddForm) {
    return Quote(written) + " is read as the colour code " +
           std::to_string(*ColourWriter::CodeAt(text, seen.first)) +
           " and is not shown; a code is usually written with two digits" + more;
  }
  if (kind == FindingKind::kCodeMistyped) {
    return Quote(written) + " is no colour code, so it shows as typed: " +
           (IsLetter(written[2]) ? "colour " + std::string(1, written[1]) + " is written \"~0" +
                                       std::string(1, written[1]) + "\""
                                 : "colours run from 0 to 15") +
           more;
  }
  return "the \"~\" of " + Quote(written) + " starts no colour code, so it shows as typed" + more;
}

// How the lines of a file end, said once for the file.
class LineEnds {
 public:
  void Note(const FileLine& line) {
    const int kind = line.end == LineEnd::kCrLf ? 0
                     : line.end == LineEnd::kCr ? 1
                     : line.end == LineEnd::kLf ? 2
                                                : -1;
    if (kind < 0) return;
    if (count_[kind]++ == 0) first_[kind] = line.number;
  }

  struct Said {
    int line;
    FindingKind kind;
    std::string message;
  };
  std::optional<Said> Say() const {
    static constexpr const char* kNames[] = {"CR LF", "a lone CR", "a lone LF"};
    const int kinds = (count_[0] > 0) + (count_[1] > 0) + (count_[2] > 0);
    if (kinds == 0 || (kinds == 1 && count_[0] > 0)) return std::nullopt;
    if (kinds == 1) {
      const int k = count_[1] > 0 ? 1 : 2;
      return Said{first_[k], k == 1 ? FindingKind::kLineEndsCr : FindingKind::kLineEndsLf,
                  "the lines of this file end in " + std::string(kNames[k]) +
                      "; the reader ends a line there too, but a DOS text file's lines end in "
                      "CR LF"};
    }
    // The most common end is the file's own; the first line that ends otherwise is named.
    int usual = 0;
    for (int k = 1; k < 3; ++k) {
      if (count_[k] > count_[usual]) usual = k;
    }
    int first_other = 0;
    std::string counts;
    for (int k = 0; k < 3; ++k) {
      if (count_[k] == 0) continue;
      counts += (counts.empty() ? "" : ", ") + Count(count_[k]) + " in " + kNames[k];
      if (k != usual && (first_other == 0 || first_[k] < first_other)) first_other = first_[k];
    }
    return Said{first_other, FindingKind::kLineEndsMixed,
                "the file mixes line ends (" + counts +
                    "), and this is the first line to end otherwise than most; the reader ends "
                    "a line at each of them"};
  }

 private:
  std::array<int, 3> count_{};
  std::array<int, 3> first_{};
};

struct Article {
  int number = 0;
  int start = -1, end = -1;
  ArticleSpan span;
  bool Marked() const { return start >= 1 || end >= 1; }
};

std::string ArticleName(int number) {
  return "article " + std::to_string(number);
}

class FolderCheck {
 public:
  FolderCheck(const CheckRequest& request, std::unique_ptr<DosFolder> folder)
      : request_(request),
        machine_(host_, {},
                 folder ? std::move(folder) : std::make_unique<DiskFolder>(request.folder)) {}

  CheckResult Run();

 private:
  // Everything one issue's check gathers.
  struct Issue {
    std::string dos_name, path;
    std::int16_t number = 0;
    std::unique_ptr<ArticleIndex> index = std::make_unique<ArticleIndex>();
    std::optional<int> contents_error;  // the error that opening the contents file ends with
    std::string contents_path;
    std::vector<std::uint8_t>
        kept;  // the length the reader keeps of each line, up to kLastShownLine
    // The lines the reader takes for each article's markers, up to the last it looks at.
    std::array<std::vector<int>, ArticleIndex::kMaxArticles> starts, ends;
    std::vector<Article> articles;  // those someone can choose
  };

  // A finding of one of the kinds of findings.h, with that kind's severity.
  void Add(const std::string& file, std::optional<int> line, FindingKind kind,
           std::string message) {
    // Past the most of a kind, a finding that comes after every one held is left out at once;
    // those further up are held until Finish sees which come first.
    Told& told = told_[{file, kind}];
    ++told.made;
    const int at = line.value_or(0);
    if (told.held >= kMostOfAKind && at >= told.last_line_held) return;
    ++told.held;
    told.last_line_held = std::max(told.last_line_held, at);
    result_.findings.push_back(
        {file, line, SeverityOf(kind), kind, std::move(message), issue_path_});
  }
  // The findings in file and line order, each kind of finding in a file cut to the first
  // kMostOfAKind, the last of them saying how many more there are.
  CheckResult Finish() {
    std::vector<bool> left_out(result_.findings.size());
    for (const auto& [where, told] : told_) {
      if (told.made <= kMostOfAKind) continue;
      std::vector<std::size_t> group;
      for (std::size_t i = 0; i < result_.findings.size(); ++i) {
        const Finding& f = result_.findings[i];
        if (f.file == where.first && f.kind == where.second) group.push_back(i);
      }
      std::stable_sort(group.begin(), group.end(), [this](std::size_t a, std::size_t b) {
        return result_.findings[a].line.value_or(0) < result_.findings[b].line.value_or(0);
      });
      for (std::size_t k = kMostOfAKind; k < group.size(); ++k) left_out[group[k]] = true;
      result_.findings[group[kMostOfAKind - 1]].message +=
          " (the last finding of this kind listed for this file: " +
          Count(told.made - kMostOfAKind) + " more follow)";
    }
    std::size_t i = 0;
    std::erase_if(result_.findings, [&](const Finding&) { return left_out[i++]; });
    SortFindings(result_.findings);
    return std::move(result_);
  }
  // The entry of the folder DOS opens for a name: the name itself, or else the first, in
  // order, of the entries that are the same name in another case. Dos::OpenRead keeps
  // this to itself; the checker needs the entry for the file's bytes and for the names it
  // gives in its findings.
  std::optional<std::string> StoredName(std::string_view dos_name) const;
  std::string PathOf(std::string_view dos_name) const {
    return request_.prefix + StoredName(dos_name).value_or(std::string(dos_name));
  }
  std::vector<std::string> Search(std::string_view pattern);

  // The files asked for, by the upper-case names DOS gives them; none asked for, the whole
  // folder.
  struct Wanted {
    bool whole = true;
    std::set<std::string> issues, contents;
    bool HasIssue(const std::string& name) const { return whole || issues.contains(name); }
    bool HasContents(const std::string& name) const { return whole || contents.contains(name); }
  };
  static Wanted WantedOf(const std::vector<std::string>& names);
  bool ReadCatalogue(IssueCatalogue& catalogue);
  void CheckIssueFiles(const std::vector<std::string>& issue_files, const Wanted& wanted);
  void CheckOrphanContents(const std::vector<std::string>& issue_files, const Wanted& wanted);
  void CheckIssue(const IssueEntry& entry);
  bool CheckName(Issue& issue);
  void Visit(Issue& issue);
  void ContentsFailed(Issue& issue, int code);
  void WalkIssueFile(Issue& issue);
  void CheckMarkerLine(const Issue& issue, const FileLine& line);
  void CheckDescription(const Issue& issue, std::optional<int> line, const String255& text);
  void CheckTitle(const Issue& issue, std::optional<int> line, const String255& line_text);
  void WalkContents(Issue& issue);
  void CheckArticles(Issue& issue);
  bool HasMarkersToCheck(const Issue& issue, const Article& article);
  void CheckMarkerPair(const Issue& issue, const Article& article);
  void CheckMarkersMetTwice(const Issue& issue, int k);
  void CheckShownArticle(Issue& issue, Article article);
  void CheckMarkersInside(const Issue& issue, const Article& article);
  void CheckHeap(const Issue& issue, const Article& article, int where);
  void CheckShownLines(Issue& issue);
  void CheckShownLine(const Issue& issue, const FileLine& line);
  void CheckPlainText(const std::string& path, int line, std::string_view text, FindingKind kind,
                      std::string_view where);
  // A control character shows as a picture, said once a line with how many there are.
  void CheckControls(const std::string& path, int line, std::string_view text);
  void CheckFileEnd(const std::string& path, const LineEnds& ends, const FileLines& lines,
                    const FileLine& last, bool any);

  const CheckRequest& request_;
  HeadlessHost host_;
  Machine machine_;
  std::vector<FolderEntry> entries_;
  CheckResult result_;
  std::string issue_path_;  // the issue being checked, for the summary
  // How many findings of a kind have been made for a file, by file and kind.
  struct Told {
    long long made = 0;
    int held = 0;
    int last_line_held = 0;  // the largest line among those held
  };
  std::map<std::pair<std::string, FindingKind>, Told> told_;
};

std::optional<std::string> FolderCheck::StoredName(std::string_view dos_name) const {
  std::optional<std::string> found;
  const std::string wanted = UpperName(dos_name);
  for (const FolderEntry& e : entries_) {
    if (e.name == dos_name) return e.name;
    if (Dos::IsDosName(e.name) && UpperName(e.name) == wanted && (!found || e.name < *found)) {
      found = e.name;
    }
  }
  return found;
}

std::vector<std::string> FolderCheck::Search(std::string_view pattern) {
  std::vector<std::string> names;
  for (auto found = machine_.dos.FindFirst(pattern, kIssueSearchAttributes); found.error == 0;
       found = machine_.dos.FindNext()) {
    names.push_back(found.name.str());
  }
  return names;
}

// The folder as the reader starts on it: its catalogue, the issue files it holds, each issue
// asked for, and the contents files no issue opens.
CheckResult FolderCheck::Run() {
  auto listed = machine_.folder().List();
  if (!listed) throw FolderUnreadable("the folder cannot be read");
  entries_ = std::move(*listed);
  const Wanted wanted = WantedOf(request_.names);
  IssueCatalogue catalogue;
  if (!ReadCatalogue(catalogue)) return Finish();
  const std::vector<std::string> issue_files = Search(kIssueSearchPattern);
  CheckIssueFiles(issue_files, wanted);
  // Each issue the menu lists, of those asked for.
  for (int k = 1; k <= catalogue.EntryCount; ++k) {
    const IssueEntry& entry = catalogue.Entry(k);
    const std::string contents = ContentsFileNameFor(IssueNumberOf(entry.FileName)).str();
    if (wanted.HasIssue(entry.FileName.str()) || wanted.HasContents(contents)) CheckIssue(entry);
  }
  CheckOrphanContents(issue_files, wanted);
  return Finish();
}

FolderCheck::Wanted FolderCheck::WantedOf(const std::vector<std::string>& names) {
  Wanted wanted;
  wanted.whole = names.empty();
  for (const std::string& name : names) {
    (IsContentsFileName(name) ? wanted.contents : wanted.issues).insert(UpperName(name));
  }
  return wanted;
}

// The catalogue the reader builds at start-up; a file it cannot read ends the reader there,
// and is all there is to say.
bool FolderCheck::ReadCatalogue(IssueCatalogue& catalogue) {
  try {
    BuildIssueCatalogue(machine_, catalogue);
    return true;
  } catch (const ProgramExit& exit) {
    const std::string name = catalogue.Entry(catalogue.EntryCount).FileName.str();
    issue_path_ = PathOf(name);
    Add(issue_path_, std::nullopt, FindingKind::kUnreadableIssue,
        "the reader cannot read this file (error " + std::to_string(exit.code) +
            "), so it ends at start-up with the error report");
    return false;
  }
}

// A folder checked whole without issue files, and the files past those the catalogue holds.
void FolderCheck::CheckIssueFiles(const std::vector<std::string>& issue_files,
                                  const Wanted& wanted) {
  if (wanted.whole && issue_files.empty()) {
    const std::string folder = request_.prefix.empty() ? "." : request_.prefix;
    Add(folder, std::nullopt, FindingKind::kNoIssues,
        "there is no issue file (ZYRAN.0nn) here: the issue menu is empty");
  }
  // The catalogue holds 99; the files after them are never listed.
  for (std::size_t k = IssueCatalogue::kCapacity; k < issue_files.size(); ++k) {
    if (!wanted.HasIssue(issue_files[k])) continue;
    const std::size_t after = issue_files.size() - k - 1;
    Add(PathOf(issue_files[k]), std::nullopt, FindingKind::kTooManyIssues,
        "the issue menu holds " + std::to_string(IssueCatalogue::kCapacity) +
            " issues and this file comes after them, so it is not listed" +
            (wanted.whole && after > 0 ? "; nor " + After(after) : ""));
    if (wanted.whole) break;
  }
}

// Contents files that no issue file opens.
void FolderCheck::CheckOrphanContents(const std::vector<std::string>& issue_files,
                                      const Wanted& wanted) {
  issue_path_.clear();
  std::set<std::string> opened_contents;
  for (const std::string& name : issue_files) {
    const std::int16_t number = IssueNumberOf(BoundedString<12>(name));
    if (IssueFileNameFor(number) == name) opened_contents.insert(ContentsFileNameFor(number).str());
  }
  for (const std::string& contents : Search(kContentsSearchPattern)) {
    if (opened_contents.contains(contents) || !wanted.HasContents(contents)) continue;
    Add(PathOf(contents), std::nullopt, FindingKind::kOrphanContents,
        "there is no issue file " + ("ZYRAN." + contents.substr(contents.find('.') + 1)) +
            " for these contents: the issue menu never offers them");
  }
}

void FolderCheck::CheckIssue(const IssueEntry& entry) {
  Issue issue;
  issue.dos_name = entry.FileName.str();
  issue.path = PathOf(issue.dos_name);
  issue.number = IssueNumberOf(entry.FileName);
  issue_path_ = issue.path;
  ++result_.issues_checked;
  try {
    if (CheckName(issue)) {
      Visit(issue);
      WalkIssueFile(issue);
      WalkContents(issue);
      CheckArticles(issue);
      CheckShownLines(issue);
      return;
    }
    // The menu opens another file for this one: only what the menu shows of it counts.
    FileLines lines(machine_, issue.dos_name, *StoredName(issue.dos_name), kLineCapacity);
    FileLine line;
    std::optional<int> description_line;
    String255 description_text;
    while (!description_line && lines.Next(line)) {
      if (DescriptionOf(String255(line.text))) {
        description_line = line.number;
        description_text = String255(line.text);
      }
    }
    CheckDescription(issue, description_line, description_text);
  } catch (const ProgramExit& exit) {
    Add(issue.path, std::nullopt, FindingKind::kUnreadableIssue,
        "reading this issue fails (error " + std::to_string(exit.code) +
            "): opening it ends with the error report");
  }
}

// The menu opens the issue by the number it reads from the file's name, and the files of
// that number must be this one.
bool FolderCheck::CheckName(Issue& issue) {
  const std::string opens = IssueFileNameFor(issue.number).str();
  if (opens == issue.dos_name) return true;
  const std::string extension = issue.dos_name.substr(issue.dos_name.find('.') + 1);
  const bool is_number = ReadNumber(std::string_view(extension).substr(0, 3)).has_value();
  std::string message =
      is_number ? "the issue menu opens this file as issue " + std::to_string(issue.number)
                : "the extension \"" + extension +
                      "\" is not a number, so the issue menu opens this file as issue 0";
  message +=
      ", that is " + opens + " and " + ContentsFileNameFor(issue.number).str() + ", not this file";
  if (!StoredName(opens))
    message += "; there is no " + opens + ", so the reader ends with the error report";
  Add(issue.path, std::nullopt, FindingKind::kIssueNumberMismatch, message);
  return false;
}

// The visit of the issue as the reader makes it, by the reader's own opening; where the
// reader would end at the contents file, the check notes why and goes on to the markers.
// The lines the reader takes for each article's markers are those its marker pass takes.
void FolderCheck::Visit(Issue& issue) {
  class CheckSteps : public OpeningSteps {
   public:
    CheckSteps(FolderCheck& check, Issue& issue) : check_(check), issue_(issue) {}
    bool GoOnWithoutContents(int code) override {
      check_.ContentsFailed(issue_, code);
      return true;
    }
    void LineMarked(std::int16_t line, const LineMarks& marks) override {
      if (marks.start && IsArticleNumber(*marks.start))
        issue_.starts[*marks.start - 1].push_back(line);
      if (marks.end && IsArticleNumber(*marks.end)) issue_.ends[*marks.end - 1].push_back(line);
    }

   private:
    FolderCheck& check_;
    Issue& issue_;
  };
  issue.contents_path = PathOf(ContentsFileNameFor(issue.number).view());
  CheckSteps steps(*this, issue);
  OpenIssue(machine_, *issue.index, issue.number, steps);
  machine_.dos.Close(issue.index->IssueFile);
}

void FolderCheck::ContentsFailed(Issue& issue, int code) {
  issue.contents_error = code;
  const std::string name = issue.index->ContentsFileName.str();
  Add(issue.path, std::nullopt,
      code == dos_error::kFileNotFound ? FindingKind::kContentsMissing
                                       : FindingKind::kContentsUnreadable,
      code == dos_error::kFileNotFound
          ? "the contents file " + name +
                " is missing: opening this issue ends with the error report (error 2)"
          : "the contents file " + name + " cannot be read (error " + std::to_string(code) +
                "): opening this issue ends with the error report");
}

void FolderCheck::WalkIssueFile(Issue& issue) {
  FileLines lines(machine_, issue.dos_name, *StoredName(issue.dos_name), kLineCapacity);
  LineEnds ends;
  FileLine line, last;
  bool any = false;
  std::optional<int> description_line, title_line;
  String255 description_text, title_text;
  while (lines.Next(line)) {
    any = true;
    ends.Note(line);
    if (line.number <= kLastShownLine)
      issue.kept.push_back(static_cast<std::uint8_t>(line.text.size()));
    const String255 text(line.text);
    if (!description_line && DescriptionOf(text)) {
      description_line = line.number;
      description_text = text;
    }
    if (!title_line && IsTitleLine(text)) {
      title_line = line.number;
      title_text = text;
    }
    CheckMarkerLine(issue, line);
    last = line;
  }
  CheckFileEnd(issue.path, ends, lines, last, any);
  CheckDescription(issue, description_line, description_text);
  CheckTitle(issue, title_line, title_text);
}

void FolderCheck::CheckMarkerLine(const Issue& issue, const FileLine& line) {
  String255 examined(line.text);
  const LineMarks marks = ReadMarks(examined);
  const bool beyond = line.number > ArticleIndex::kLastMarkerLine;
  const auto looks = LookForMarkers(line.text, marks);
  if (looks) {
    for (const MarkerLook& look : *looks) {
      if (!look.taken) {
        Add(issue.path, line.number, FindingKind::kNotAMarker,
            "this looks like the marker \"" + Shown(look.written) +
                "\", but the reader does not take it as one: " + Shown(look.why));
      } else if (!IsArticleNumber(look.number)) {
        Add(issue.path, line.number, FindingKind::kMarkerOutOfRange,
            Quote(look.written) + " marks nothing: articles are numbered from 1 to " +
                std::to_string(ArticleIndex::kMaxArticles));
      }
    }
  }
  for (const bool start : {true, false}) {
    const std::optional<std::int32_t> number = start ? marks.start : marks.end;
    if (!number || !IsArticleNumber(*number)) continue;
    if (beyond) {
      Add(issue.path, line.number, FindingKind::kMarkerPastLineLimit,
          "the reader looks for markers only up to line " + Count(ArticleIndex::kLastMarkerLine) +
              ", so this " + Marker(start, *number) + " is never read");
      continue;
    }
    if (!looks) {
      Add(issue.path, line.number, FindingKind::kTextReadAsMarker,
          "the reader takes this line of text, " + Quote(line.text) + ", for the marker " +
              Marker(start, *number));
    }
  }
}

void FolderCheck::CheckDescription(const Issue& issue, std::optional<int> line,
                                   const String255& text) {
  if (!line) {
    Add(issue.path, std::nullopt, FindingKind::kNoDescription,
        "there is no \"%ISSUE_ID\" line: the issue menu shows no description for this issue");
    return;
  }
  const String255 description = *DescriptionOf(text);
  if (description.empty()) {
    Add(issue.path, *line, FindingKind::kEmptyDescription,
        "the \"%ISSUE_ID\" line gives an empty description: the issue menu shows none");
    return;
  }
  if (description.size() > kDescriptionCapacity) {
    Add(issue.path, *line, FindingKind::kDescriptionCut,
        "the description is " + Count(description.size()) +
            " characters long: the issue menu shows " + "the first " +
            std::to_string(kDescriptionCapacity) + " and drops " +
            Quote(description.view().substr(kDescriptionCapacity)));
  }
  const std::string_view shown = description.view().substr(0, kDescriptionCapacity);
  CheckPlainText(issue.path, *line, shown, FindingKind::kCodeInDescription, "the issue menu");
}

void FolderCheck::CheckTitle(const Issue& issue, std::optional<int> line,
                             const String255& line_text) {
  if (!line) {
    Add(issue.path, std::nullopt, FindingKind::kNoTitle,
        "there is no \"%ISSUE\" title line: the pager's status row shows the file's name, " +
            issue.index->IssueFileName.str() + ", as the title");
    return;
  }
  const String255 title = TitleTextOf(line_text);
  if (UpperCopy(line_text).Pos("%ISSUE_ID") == UpperCopy(line_text).Pos("%ISSUE")) {
    Add(issue.path, *line, FindingKind::kTitleFromDescriptionLine,
        "the first line that holds \"%ISSUE\" is the \"%ISSUE_ID\" line, so the pager's status "
        "row shows " +
            Quote(title.view().substr(0, kTitleCapacity)) +
            " as the title: put a \"%ISSUE\" title line before it");
    return;
  }
  if (title.size() > kTitleCapacity) {
    Add(issue.path, *line, FindingKind::kTitleCut,
        "the title is " + Count(title.size()) +
            " characters long: the pager's status row shows the "
            "first " +
            std::to_string(kTitleCapacity) + " and drops " +
            Quote(title.view().substr(kTitleCapacity)));
  }
  CheckPlainText(issue.path, *line, title.view().substr(0, kTitleCapacity),
                 FindingKind::kCodeInTitle, "the pager's status row");
}

// Text that is shown without reading colour codes: the description, the title and the
// contents lines.
void FolderCheck::CheckPlainText(const std::string& path, int line, std::string_view text,
                                 FindingKind kind, std::string_view where) {
  if (const Codes codes = CodesOf(text); codes.count > 0) {
    Add(path, line, kind,
        "the colour code " + Quote(text.substr(codes.first, 3)) + " shows as typed" +
            (codes.count > 1 ? " (" + More(codes.count - 1, "code", "codes") + ")" : "") + ": " +
            std::string(where) + " does not read colour codes");
  }
  CheckControls(path, line, text);
}

void FolderCheck::CheckControls(const std::string& path, int line, std::string_view text) {
  if (const Controls controls = ControlsOf(text); controls.count > 0) {
    Add(path, line, FindingKind::kControlCharacter, ControlMessage(text, controls));
  }
}

void FolderCheck::CheckFileEnd(const std::string& path, const LineEnds& ends,
                               const FileLines& lines, const FileLine& last, bool any) {
  if (const auto said = ends.Say()) {
    Add(path, said->line, said->kind, said->message);
  }
  if (lines.EndMarkHidesText()) {
    const int line = !any ? 1 : last.end == LineEnd::kEndMark ? last.number : last.number + 1;
    Add(path, line, FindingKind::kEndMark,
        "character 26 ends the text of the file here: the reader never reads the " +
            Count(lines.BytesAfterEndMark()) + " bytes after it");
  }
}

void FolderCheck::WalkContents(Issue& issue) {
  if (issue.contents_error) return;
  const ArticleIndex& index = *issue.index;
  FileLines lines(machine_, index.ContentsFileName.view(),
                  *StoredName(index.ContentsFileName.view()), kContentsCapacity);
  LineEnds ends;
  FileLine line, last;
  bool any = false;
  while (lines.Next(line)) {
    any = true;
    ends.Note(line);
    last = line;
    if (line.number > ArticleIndex::kMaxContentsLines) continue;
    if (line.length > kContentsCapacity) {
      Add(issue.contents_path, line.number, FindingKind::kContentsCut,
          "the contents line is " + Count(line.length) +
              " characters long: the article menu shows "
              "the first " +
              std::to_string(kContentsCapacity) + " and drops " + Quote(line.cut_off));
    }
    // The article menu shows the line as the reader keeps it in the index.
    CheckPlainText(issue.contents_path, line.number, index.ContentsLines[line.number - 1].view(),
                   FindingKind::kCodeInContents, "the article menu");
  }
  if (last.number > ArticleIndex::kMaxContentsLines) {
    const int after = last.number - ArticleIndex::kMaxContentsLines - 1;
    Add(issue.contents_path, ArticleIndex::kMaxContentsLines + 1, FindingKind::kContentsOverflow,
        "the article menu holds " + std::to_string(ArticleIndex::kMaxContentsLines) +
            " contents lines, so this line is never shown" +
            (after > 0 ? ", nor " + After(after) : ""));
  }
  CheckFileEnd(issue.contents_path, ends, lines, last, any);
}

// Each article the index holds, by its markers and the lines it shows, then the markers that
// stand inside the text of an article.
void FolderCheck::CheckArticles(Issue& issue) {
  const ArticleIndex& index = *issue.index;
  for (int k = 1; k <= ArticleIndex::kMaxArticles; ++k) {
    Article article;
    article.number = k;
    article.start = index.ArticleStart[k - 1];
    article.end = index.ArticleEnd[k - 1];
    if (!HasMarkersToCheck(issue, article)) continue;
    CheckMarkerPair(issue, article);
    CheckMarkersMetTwice(issue, k);
    CheckShownArticle(issue, article);
  }
  for (const Article& article : issue.articles) {
    if (article.start >= 1) CheckMarkersInside(issue, article);
  }
}

// Whether the article has markers to check and a contents line to be chosen by; where it
// lacks one, what the reader makes of that is said. Without its contents file nobody opens
// the issue: its articles are judged by their markers alone.
bool FolderCheck::HasMarkersToCheck(const Issue& issue, const Article& article) {
  const ArticleIndex& index = *issue.index;
  const bool have_contents = !issue.contents_error;
  if (have_contents && article.number > index.ContentsCount) {
    if (!article.Marked()) return false;
    const int at = article.start >= 1 && (article.end < 1 || article.start < article.end)
                       ? article.start
                       : article.end;
    Add(issue.path, at, FindingKind::kNoContentsLine,
        ArticleName(article.number) + " has no line in the contents file " +
            index.ContentsFileName.str() + " (" + Lines(index.ContentsCount) +
            "), so nobody can choose it");
    return false;
  }
  if (!article.Marked()) {
    if (have_contents) {
      Add(issue.contents_path, article.number, FindingKind::kNoMarkers,
          ArticleName(article.number) + " has neither a " + Marker(true, article.number) +
              " nor an " + Marker(false, article.number) + " marker in " +
              index.IssueFileName.str() + ", so it opens as an empty page");
    }
    return false;
  }
  return true;
}

// A START without its END, an END without its START, or the two in the wrong order or
// with nothing between them.
void FolderCheck::CheckMarkerPair(const Issue& issue, const Article& article) {
  const int k = article.number;
  const std::string name = ArticleName(k);
  const std::string start = Marker(true, k), end = Marker(false, k);
  if (article.start < 1) {
    Add(issue.path, article.end, FindingKind::kNoStart,
        name + " has no " + start +
            " marker, so the pager shows the issue file from its "
            "first line down to this " +
            end + " line");
  } else if (article.end < 1) {
    Add(issue.path, article.start, FindingKind::kNoEnd,
        name + " has no " + end + " marker, so it opens as an empty page" +
            (k == ArticleIndex::kMaxArticles ? " (an END marker has no room for the number 100)"
                                             : ""));
  } else if (article.end <= article.start) {
    Add(issue.path, article.end, FindingKind::kEndBeforeStart,
        end + " comes before " + start + " on line " + std::to_string(article.start) + ": " + name +
            " opens as an empty page");
  } else if (article.end == article.start + 1) {
    Add(issue.path, article.end, FindingKind::kEmptyArticle,
        "the article is empty: " + end + " follows " + start + " directly");
  }
}

// A marker met twice: the reader uses the later line.
void FolderCheck::CheckMarkersMetTwice(const Issue& issue, int k) {
  for (const bool is_start : {true, false}) {
    const std::vector<int>& seen = (is_start ? issue.starts : issue.ends)[k - 1];
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
      Add(issue.path, seen[i], FindingKind::kDuplicateMarker,
          Marker(is_start, k) + " stands again on line " + std::to_string(seen.back()) +
              ", and the reader uses that later one: this one marks nothing");
    }
  }
}

// The lines the pager shows of an article, as many as it holds and as its copies fit on the
// heap; an article that shows any is kept for the checks of its lines.
void FolderCheck::CheckShownArticle(Issue& issue, Article article) {
  article.span = ArticleSpanOf(*issue.index, static_cast<std::int16_t>(article.number));
  if (article.span.count == 0) return;
  const int at = article.start >= 1 ? article.start : article.end;
  if (article.span.wanted > article.span.count) {
    Add(issue.path, at, FindingKind::kArticleTooLong,
        ArticleName(article.number) + " has " + Count(article.span.wanted) +
            " lines: the pager shows the first " + Count(article.span.count) +
            " and leaves out the last " + Lines(article.span.wanted - article.span.count));
  }
  CheckHeap(issue, article, at);
  issue.articles.push_back(article);
}

// Markers inside the text of an article are shown as lines of text there.
void FolderCheck::CheckMarkersInside(const Issue& issue, const Article& article) {
  const int first = article.span.skip + 1, last = article.span.skip + article.span.count;
  for (int k = 1; k <= ArticleIndex::kMaxArticles; ++k) {
    for (const bool is_start : {true, false}) {
      for (const int line : (is_start ? issue.starts : issue.ends)[k - 1]) {
        if (line < first || line > last) continue;
        Add(issue.path, line, FindingKind::kMarkerInsideArticle,
            "this " + Marker(is_start, k) + " line stands inside article " +
                std::to_string(article.number) + " (lines " + std::to_string(first) + " to " +
                std::to_string(last) + "), which shows it as a line of text");
      }
    }
  }
}

// The pager copies every line of the article onto the program's heap: the copies are
// made here on the machine's heap, as the pager makes them.
void FolderCheck::CheckHeap(const Issue& issue, const Article& article, int where) {
  const std::int64_t free = machine_.dos.FreeMemory();
  std::vector<HeapBlock> copies;
  std::int64_t need = 0;
  bool overflow = false;
  for (int k = 0; k < article.span.count; ++k) {
    const std::size_t size = issue.kept[article.span.skip + k] + 1u;
    need += static_cast<std::int64_t>(size);
    if (overflow) continue;
    try {
      copies.push_back(machine_.dos.Allocate(size));
    } catch (const ProgramExit&) {
      overflow = true;
    }
  }
  if (!overflow) return;
  Add(issue.path, where, FindingKind::kArticleHeapOverflow,
      "the " + Count(article.span.count) + " lines of article " + std::to_string(article.number) +
          " take " + Count(need) + " bytes, more than the reader's " + Count(free) +
          " bytes of memory: opening it ends with the error report (error " +
          std::to_string(dos_error::kHeapOverflow) + ")");
}

void FolderCheck::CheckShownLines(Issue& issue) {
  std::vector<bool> shown;
  for (const Article& article : issue.articles) {
    const int last = article.span.skip + article.span.count;
    if (static_cast<int>(shown.size()) < last + 1) shown.resize(last + 1);
    for (int line = article.span.skip + 1; line <= last; ++line) shown[line] = true;
  }
  if (shown.empty()) return;
  FileLines lines(machine_, issue.dos_name, *StoredName(issue.dos_name), kLineCapacity);
  FileLine line;
  while (lines.Next(line) && line.number < static_cast<int>(shown.size())) {
    if (shown[line.number]) CheckShownLine(issue, line);
  }
}

// A line of article text, as the pager draws it with its colour codes: what is cut off it,
// its "~"s, its width and its control characters.
void FolderCheck::CheckShownLine(const Issue& issue, const FileLine& line) {
  const std::string_view text = line.text;
  if (line.length > kLineCapacity) {
    Add(issue.path, line.number, FindingKind::kLineCut,
        "the line is " + Count(line.length) + " characters long: the reader keeps the first " +
            std::to_string(kLineCapacity) + " and drops the rest, " + Quote(line.cut_off));
  }
  const Tildes tildes = TildesOf(text);
  for (std::size_t k = 0; k < tildes.seen.size(); ++k) {
    if (tildes.seen[k].count == 0) continue;
    Add(issue.path, line.number, Tildes::kKinds[k],
        TildeMessage(Tildes::kKinds[k], text, tildes.seen[k]));
  }
  if (tildes.width > static_cast<std::size_t>(kScreenColumns)) {
    Add(issue.path, line.number, FindingKind::kLineTooWide,
        "the line is " + std::to_string(tildes.width) + " characters wide on screen: the " +
            std::to_string(tildes.width - kScreenColumns) + " past column " +
            std::to_string(kScreenColumns) +
            " run onto the next row (onto the status row when the line is at the bottom of "
            "the page)");
  }
  CheckControls(issue.path, line.number, text);
}

}  // namespace

bool IsIssueFileName(std::string_view name) {
  const std::string upper = UpperName(name);
  return Dos::IsDosName(upper) && Dos::MatchesPattern(upper, kIssueSearchPattern);
}

bool IsContentsFileName(std::string_view name) {
  const std::string upper = UpperName(name);
  return Dos::IsDosName(upper) && Dos::MatchesPattern(upper, kContentsSearchPattern);
}

CheckResult CheckFolder(const CheckRequest& request, std::unique_ptr<DosFolder> folder) {
  FolderCheck check(request, std::move(folder));
  return check.Run();
}

}  // namespace rivex

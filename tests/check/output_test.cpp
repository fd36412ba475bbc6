// How rivex-check says its findings, and how it reads its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/temp_dir.h"
#include "tools/check/check_options.h"
#include "tools/check/findings.h"

namespace rivex {
namespace {

Finding Make(std::string file, std::optional<int> line, Severity severity, std::string issue = "") {
  return {std::move(file), line, severity, FindingKind::kEmptyArticle, "m", std::move(issue)};
}

TEST(FindingsTest, FileAndLineOrderTheWholeFileFirst) {
  std::vector<Finding> findings = {
      Make("b", 2, Severity::kWarning),  Make("a", 10, Severity::kError),
      Make("a", 9, Severity::kWarning),  Make("a", std::nullopt, Severity::kError),
      Make("a", 10, Severity::kWarning),  // made after the error of the same line
  };
  SortFindings(findings);
  std::vector<std::string> order;
  for (const Finding& f : findings) order.push_back(FindingText(f));
  EXPECT_EQ(order, (std::vector<std::string>{"a: error: m", "a:9: warning: m", "a:10: error: m",
                                             "a:10: warning: m", "b:2: warning: m"}));
}

// A control character is made visible before the escaping, so none reaches the JSON.
TEST(FindingsTest, JsonEscapesWhatItMust) {
  Finding f{"dir/ZYRAN.001",     3, Severity::kWarning, FindingKind::kTildeShown,
            "say \"~\" \\ \x01", ""};
  EXPECT_EQ(FindingJson(f),
            "{\"file\":\"dir/ZYRAN.001\",\"line\":3,\"severity\":\"warning\",\"kind\":"
            "\"tilde-shown\",\"message\":\"say \\\"~\\\" \\\\ ?\"}");
  f.line.reset();
  EXPECT_NE(FindingJson(f).find("\"line\":null,"), std::string::npos);
}

TEST(FindingsTest, TheSummary) {
  const struct {
    std::vector<Finding> findings;
    int issues;
    const char* summary;
  } cases[] = {
      {{}, 3, "nothing found in 3 issues"},
      {{}, 1, "nothing found in 1 issue"},
      {{Make("a", 1, Severity::kError, "a")}, 1, "1 error in 1 issue"},
      {{Make("a", 1, Severity::kError, "a"), Make("a", 2, Severity::kError, "a"),
        Make("b", 1, Severity::kWarning, "b")},
       3,
       "2 errors, 1 warning in 2 of 3 issues"},
      {{Make("a", 1, Severity::kWarning, "a"), Make("b", 1, Severity::kWarning, "b")},
       2,
       "2 warnings in 2 issues"},
      // A finding of the folder belongs to no issue.
      {{Make(".", std::nullopt, Severity::kError)}, 0, "1 error"},
      {{Make("c", std::nullopt, Severity::kWarning)}, 2, "1 warning"},
  };
  for (const auto& c : cases) EXPECT_EQ(Summary(c.findings, c.issues), c.summary);
}

TEST(FindingsTest, FileTextReachesTheTerminalAsGlyphsOnly) {
  // An escape sequence in an issue file would retitle or recolour the terminal.
  const std::string shown = Shown(
      "\x1b]0;owned\x07\x1b[2J\x9b"
      "A\xc4");
  for (const char c : shown) EXPECT_FALSE(c == '\x1b' || c == '\x07') << shown;
  EXPECT_EQ(shown,
            "\xe2\x86\x90]0;owned\xe2\x80\xa2\xe2\x86\x90[2J\xc2\xa2"
            "A\xe2\x94\x80");
}

// A path as the system gives it reaches the terminal and the JSON made visible: a byte that
// is no UTF-8 as U+FFFD, a control character as "?", valid UTF-8 as it is.
TEST(FindingsTest, PathsAreMadeVisibleInTextAndJson) {
  const struct {
    std::string file, shown;
  } cases[] = {
      {"dir/ZYRAN.0\xe9\x1b"
       "a",
       "dir/ZYRAN.0\xef\xbf\xbd?a"},
      {"caf\xc3\xa9/ZYRAN.001", "caf\xc3\xa9/ZYRAN.001"},
      {"\x1b]0;title\x07\x1b[2J/ZYRAN.0\x9b"
       "1",
       "?]0;title??[2J/ZYRAN.0\xef\xbf\xbd"
       "1"},
  };
  for (const auto& c : cases) {
    const Finding f{c.file,          2,     Severity::kError, FindingKind::kEmptyArticle,
                    "m \x9b\x1b[2J", c.file};
    EXPECT_EQ(FindingText(f), c.shown + ":2: error: m \xef\xbf\xbd?[2J");
    EXPECT_EQ(FindingJson(f), "{\"file\":\"" + c.shown +
                                  "\",\"line\":2,\"severity\":\"error\",\"kind\":\"empty-article\","
                                  "\"message\":\"m \xef\xbf\xbd?[2J\"}");
  }
}

TEST(FindingsTest, CountsWithTheirThousands) {
  EXPECT_EQ(Count(0), "0");
  EXPECT_EQ(Count(999), "999");
  EXPECT_EQ(Count(1000), "1,000");
  EXPECT_EQ(Count(32767), "32,767");
  EXPECT_EQ(Count(1234567), "1,234,567");
}

// The names are what reports and scripts go by: each kind has its own, in lower case and
// hyphens, and its severity.
TEST(FindingsTest, EveryKindHasANameOfItsOwnAndOneSeverity) {
  std::vector<std::string_view> seen;
  for (const FindingKind kind : FindingKinds()) {
    const std::string_view name = KindName(kind);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos)
        << name;
    seen.push_back(name);
  }
  EXPECT_EQ(KindName(FindingKind::kEmptyArticle), "empty-article");
  EXPECT_EQ(KindName(FindingKind::kLineEndsMixed), "line-ends-mixed");
  EXPECT_EQ(SeverityOf(FindingKind::kEmptyArticle), Severity::kError);
  EXPECT_EQ(SeverityOf(FindingKind::kLineTooWide), Severity::kWarning);
}

std::variant<CheckOptions, CheckHelp, CheckVersion, CheckUsageError> Parse(
    std::vector<std::string_view> args) {
  return ParseCheckArguments(args);
}

TEST(CheckOptionsTest, TheCommandLine) {
  auto parsed = Parse({"--json", "a", "--", "--b"});
  ASSERT_TRUE(std::holds_alternative<CheckOptions>(parsed));
  EXPECT_TRUE(std::get<CheckOptions>(parsed).json);
  EXPECT_EQ(std::get<CheckOptions>(parsed).paths, (std::vector<std::string>{"a", "--b"}));
  EXPECT_FALSE(std::get<CheckOptions>(Parse({})).json);
  EXPECT_TRUE(std::holds_alternative<CheckHelp>(Parse({"a", "-h"})));
  EXPECT_TRUE(std::holds_alternative<CheckVersion>(Parse({"--version"})));
  EXPECT_EQ(std::get<CheckUsageError>(Parse({"-x"})).message, "unknown option '-x'");
  EXPECT_TRUE(std::holds_alternative<CheckUsageError>(Parse({""})));
  // A lone "-" is a name, as it is to most tools.
  EXPECT_TRUE(std::holds_alternative<CheckOptions>(Parse({"-"})));
}

TEST(CheckOptionsTest, FoldersWholeAndNamedFilesByTheirFolder) {
  testing::TempDir dir;  // the current folder
  std::filesystem::create_directories("mag/old");
  for (const char* name :
       {"mag/ZYRAN.001", "mag/zyran_c.001", "mag/old/ZYRAN.002", "ZYRAN.003", "notes.txt"}) {
    dir.Write(name, "");
  }
  const auto planned =
      PlanChecks({"mag/ZYRAN.001", ".", "mag/old/", "mag/zyran_c.001", "ZYRAN.003", "mag/old"});
  ASSERT_TRUE(std::holds_alternative<std::vector<CheckRequest>>(planned));
  const auto& requests = std::get<std::vector<CheckRequest>>(planned);
  // "." is checked whole, and so ZYRAN.003 with it; "mag/old" once.
  ASSERT_EQ(requests.size(), 3u);
  const auto is = [](const CheckRequest& r, const char* folder, const char* prefix,
                     std::vector<std::string> names) {
    return r.folder == folder && r.prefix == prefix && r.names == names;
  };
  EXPECT_TRUE(is(requests[0], "mag/", "mag/", {"ZYRAN.001", "zyran_c.001"}));
  EXPECT_TRUE(is(requests[1], ".", "", {}));
  EXPECT_TRUE(is(requests[2], "mag/old/", "mag/old/", {}));
  EXPECT_EQ(std::get<std::vector<CheckRequest>>(PlanChecks({})).front().folder, ".");
  EXPECT_EQ(std::get<CheckUsageError>(PlanChecks({"notes.txt"})).message,
            "'notes.txt' is neither an issue file (ZYRAN.0nn) nor a contents file (ZYRAN_C.0nn)");
  EXPECT_EQ(std::get<CheckUsageError>(PlanChecks({"gone"})).message,
            "'gone': No such file or directory");
}

// The files of one folder go to one request however the folder is spelt; a folder checked
// whole takes in the files named in it, before or after it.
TEST(CheckOptionsTest, NamedFilesGoToTheRequestOfTheirFolder) {
  testing::TempDir dir;  // the current folder
  std::filesystem::create_directories("mag");
  for (const char* name : {"mag/ZYRAN.001", "mag/ZYRAN_C.001", "ZYRAN.002"}) dir.Write(name, "");
  using Request = std::tuple<std::string, std::string, std::vector<std::string>>;
  const auto requests = [](const std::vector<std::string>& paths) {
    std::vector<Request> got;
    const auto planned = PlanChecks(paths);
    if (const auto* error = std::get_if<CheckUsageError>(&planned)) ADD_FAILURE() << error->message;
    for (const CheckRequest& r : std::get<std::vector<CheckRequest>>(planned)) {
      got.emplace_back(r.folder, r.prefix, r.names);
    }
    return got;
  };
  EXPECT_EQ(requests({"ZYRAN.002", "mag/ZYRAN.001", "./mag//ZYRAN_C.001"}),
            (std::vector<Request>{{".", "", {"ZYRAN.002"}},
                                  {"mag/", "mag/", {"ZYRAN.001", "ZYRAN_C.001"}}}));
  EXPECT_EQ(requests({"mag/ZYRAN.001", "mag", "ZYRAN.002", "./"}),
            (std::vector<Request>{{"mag", "mag/", {}}, {"./", "", {}}}));
  // The first path that fails is the one said.
  EXPECT_EQ(std::get<CheckUsageError>(PlanChecks({"mag/ZYRAN.001", "mag/notes", "gone"})).message,
            "'mag/notes': No such file or directory");
}

}  // namespace
}  // namespace rivex

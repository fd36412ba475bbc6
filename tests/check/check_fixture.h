// Folders of issue files for rivex-check's tests, and what it finds in them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/check/magazine_check.h"

namespace rivex::testing {

// One finding by its place and kind.
struct Found {
  std::string file;
  std::optional<int> line;
  std::string kind;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.file << ":" << (f.line ? std::to_string(*f.line) : "-") << " " << f.kind;
  }
};

class CheckDir : public TempDir {
 public:
  // Writes the lines, each ended by `end`.
  void Lines(const std::string& name, const std::vector<std::string>& lines,
             const std::string& end = "\r\n") const {
    std::string content;
    for (const std::string& line : lines) content += line + end;
    Write(name, content);
  }
  // An issue whose every part is right, with one article per contents line given.
  void CleanIssue(int number, int articles = 1) const {
    const std::string digits = (number < 10 ? "00" : "0") + std::to_string(number);
    std::vector<std::string> lines = {"%ISSUE Issue " + digits, "%ISSUE_ID Issue " + digits + "%"};
    std::vector<std::string> contents;
    for (int k = 1; k <= articles; ++k) {
      lines.push_back("START " + std::to_string(k) + ";");
      lines.push_back("~07Text of article " + std::to_string(k) + ".");
      lines.push_back("END " + std::to_string(k) + ";");
      contents.push_back("Section            Article " + std::to_string(k));
    }
    Lines("ZYRAN." + digits, lines);
    Lines("ZYRAN_C." + digits, contents);
  }

  CheckResult Check(const std::vector<std::string>& names = {}) const {
    CheckRequest request;
    request.folder = path().string();
    request.names = names;
    return CheckFolder(request);
  }
  std::vector<Found> Findings(const std::vector<std::string>& names = {}) const {
    std::vector<testing::Found> found;
    for (const Finding& f : Check(names).findings) {
      found.push_back({f.file, f.line, std::string(KindName(f.kind))});
    }
    return found;
  }
  // The message of the only finding of a kind.
  std::string Message(const std::string& kind) const {
    std::string message;
    int seen = 0;
    for (const Finding& f : Check().findings) {
      if (KindName(f.kind) == kind) {
        message = f.message;
        ++seen;
      }
    }
    EXPECT_EQ(seen, 1) << kind;
    return message;
  }
};

}  // namespace rivex::testing

// rivex-check's work: a magazine folder read by the program's own modules, on a machine
// over the headless host, and every place where the reader would show something other
// than the author meant. Nothing is written, in the folder or anywhere else.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_folder.h"
#include "tools/check/findings.h"

namespace rivex {

struct CheckRequest {
  std::string folder = ".";
  // Put before every file's name in the findings: "examples/", or "" for the current folder.
  std::string prefix;
  // The files to check, by their names in the folder: issue files, and contents files,
  // which stand for their issues. Empty: every issue of the folder.
  std::vector<std::string> names;
};

struct CheckResult {
  std::vector<Finding> findings;  // in file and line order
  int issues_checked = 0;
};

// The folder cannot be listed.
struct FolderUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads request.folder, or `folder` in its place when one is given.
CheckResult CheckFolder(const CheckRequest& request, std::unique_ptr<DosFolder> folder = nullptr);

// Whether a name is that of an issue file (ZYRAN.0??) or of a contents file (ZYRAN_C.0??),
// in any case.
bool IsIssueFileName(std::string_view name);
bool IsContentsFileName(std::string_view name);

}  // namespace rivex

#include "tools/check/check_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/regular_file.h"

namespace rivex {

const char* const kCheckUsage =
    "usage: rivex-check [--json] [--] [DIR | FILE...]\n"
    "       rivex-check -h | --help | --version\n";

const char* const kCheckHelp =
    "Reads the magazine's issues in DIR (default: the current folder), or the issue\n"
    "and contents files named, as the reader reads them, and says every place where\n"
    "the reader will show something the author probably did not mean, one line each:\n"
    "\n"
    "  FILE:LINE: error: message      the reader fails there, or an article shows\n"
    "                                 nothing or cannot be reached\n"
    "  FILE:LINE: warning: message    text cut, colour codes shown as typed, lines\n"
    "                                 that run on, and the like\n"
    "\n"
    "in file and line order (FILE: alone for the file as a whole), then a summary\n"
    "line. Nothing is written anywhere.\n"
    "\n"
    "  --json        the findings as JSON Lines, one object a line and no summary:\n"
    "                {\"file\", \"line\" (null for the whole file), \"severity\",\n"
    "                \"kind\", \"message\"}, where \"kind\" is a stable code such as\n"
    "                \"empty-article\"\n"
    "  -h, --help    this text\n"
    "  --version     the version\n"
    "  --            what follows are folders and files, even if they start with -\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 a usage error or a folder or file\n"
    "that cannot be read, such as a FILE that is no regular file (a FIFO, a device).\n";

std::variant<CheckOptions, CheckHelp, CheckVersion, CheckUsageError> ParseCheckArguments(
    std::span<const std::string_view> args) {
  CheckOptions options;
  bool options_ended = false;
  for (const std::string_view arg : args) {
    if (!options_ended && (arg == "--help" || arg == "-h")) return CheckHelp{};
    if (!options_ended && arg == "--version") return CheckVersion{};
    if (!options_ended && arg == "--json") {
      options.json = true;
    } else if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      return CheckUsageError{"unknown option '" + std::string(arg) + "'"};
    } else if (arg.empty()) {
      return CheckUsageError{"an empty path names no folder or file"};
    } else {
      options.paths.emplace_back(arg);
    }
  }
  return options;
}

namespace {

// One name for the spellings of a folder: "mag", "mag/", "./mag/".
std::string FolderKey(const std::string& folder) {
  std::string key = std::filesystem::path(folder).lexically_normal().string();
  while (key.size() > 1 && key.ends_with('/')) key.pop_back();
  return key.empty() ? "." : key;
}

// The requests planned so far: a folder named whole, or the folder of files named in it.
class Plan {
 public:
  // A folder is read whole once, however it is spelt.
  void AddFolder(const std::string& path) {
    if (!whole_.insert(FolderKey(path)).second) return;
    CheckRequest request;
    request.folder = path;
    if (FolderKey(path) != ".") request.prefix = path.ends_with('/') ? path : path + "/";
    requests_.push_back(request);
  }

  // A named file is opened as the reader opens its files: a FIFO, a device or a socket is
  // refused here rather than left out of the folder's files unsaid. Its name must be an
  // issue file's or a contents file's.
  std::optional<CheckUsageError> AddFile(const std::string& path) {
    const OpenedFile file = OpenRegularFile(path);
    if (!file) return CheckUsageError{"'" + path + "': " + file.Why()};
    close(file.fd);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsIssueFileName(name) && !IsContentsFileName(name)) {
      return CheckUsageError{"'" + path +
                             "' is neither an issue file (ZYRAN.0nn) nor a contents file "
                             "(ZYRAN_C.0nn)"};
    }
    const auto [at, added] = folder_of_files_.try_emplace(FolderKey(folder), requests_.size());
    if (added) {
      CheckRequest request;
      request.folder = folder;
      request.prefix = slash == std::string::npos ? "" : folder;
      requests_.push_back(request);
    }
    requests_[at->second].names.push_back(name);
    return std::nullopt;
  }

  // A folder checked whole has its named files checked with it.
  std::vector<CheckRequest> Requests() && {
    std::erase_if(requests_, [this](const CheckRequest& r) {
      return !r.names.empty() && whole_.contains(FolderKey(r.folder));
    });
    return std::move(requests_);
  }

 private:
  std::vector<CheckRequest> requests_;
  std::set<std::string> whole_;                         // folders checked whole, by key
  std::map<std::string, std::size_t> folder_of_files_;  // a folder's request, by its key
};

}  // namespace

// Each path in its order, a folder or a file; the first that cannot be read, or that names
// neither an issue file nor a contents file, is the error.
std::variant<std::vector<CheckRequest>, CheckUsageError> PlanChecks(
    const std::vector<std::string>& paths) {
  Plan plan;
  for (const std::string& path : paths.empty() ? std::vector<std::string>{"."} : paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      return CheckUsageError{"'" + path + "': " + std::strerror(errno)};
    }
    if (S_ISDIR(st.st_mode)) {
      plan.AddFolder(path);
    } else if (auto error = plan.AddFile(path)) {
      return *error;
    }
  }
  return std::move(plan).Requests();
}

}  // namespace rivex

// The archive as the DOS folder: the folder DOS sees chosen from the index, its entries, and
// its files opened straight from their places.
#include "hosts/archive/zip_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "hosts/archive/zip_format.h"
#include "hosts/messages/message_text.h"
#include "platform/machine.h"
#include "platform/regular_file.h"

namespace rivex {

namespace {

// The names an issue file goes by, as the catalogue searches for them.
constexpr const char* kIssuePattern = "ZYRAN.0??";
// The folders a message names before it counts the rest.
constexpr std::size_t kFoldersNamed = 8;

bool IsIssueFile(std::string_view name) {
  return Dos::IsDosName(name) && Dos::MatchesPattern(name, kIssuePattern);
}

// A path given on the command line, cleaned as members' paths are: "./a//b/" is "a/b".
// Nothing for a path that climbs out of the archive.
std::optional<std::string> CleanInner(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (part == "..") return std::nullopt;
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '/';
    out.append(part);
  }
  return out;
}

// The rest of `path` below `folder` ("" the top), or nothing when it is not below it.
std::optional<std::string_view> Below(std::string_view path, std::string_view folder) {
  if (folder.empty()) return path;
  if (path.size() <= folder.size() || path[folder.size()] != '/' ||
      path.substr(0, folder.size()) != folder) {
    return std::nullopt;
  }
  return path.substr(folder.size() + 1);
}

// The archive file, open: only a regular file is an archive, and opening never waits on a
// FIFO.
std::shared_ptr<ZipFolder::Source> OpenSource(const std::string& path) {
  const OpenedFile file = OpenRegularFile(path);
  if (!file) {
    throw ArchiveError(path + ": " +
                       (file.error != 0 ? file.Why() : "neither a folder nor a ZIP archive"));
  }
  return std::make_shared<ZipFolder::Source>(file.fd, static_cast<std::uint64_t>(file.size), path);
}

// Whether the archive holds `folder` ("" the top level, which it always holds): a member
// below it, or a folder's own record that names it.
bool HoldsFolder(const zip::Index& index, std::string_view folder) {
  if (folder.empty()) return true;
  return std::any_of(index.members.begin(), index.members.end(), [&](const ZipFolder::Member& m) {
    const std::string_view p = index.PathOf(m);
    return Below(p, folder).has_value() || (m.kind == EntryKind::kDirectory && p == folder);
  });
}

// The folder named on the command line, cleaned; one the archive does not hold refuses it,
// named as it was given.
std::string NamedFolder(const zip::Index& index, const std::string& inner,
                        const std::string& archive) {
  const std::optional<std::string> cleaned = CleanInner(inner);
  if (!cleaned || !HoldsFolder(index, *cleaned)) {
    throw ArchiveError(archive + ": the archive has no folder " + inner);
  }
  return *cleaned;
}

// The folders that hold an issue file, "" for the top level.
std::set<std::string_view> FoldersOfIssues(const zip::Index& index) {
  std::set<std::string_view> holding;
  for (const ZipFolder::Member& m : index.members) {
    if (m.kind != EntryKind::kFile) continue;
    const std::string_view p = index.PathOf(m);
    const std::size_t slash = p.rfind('/');
    if (IsIssueFile(slash == std::string_view::npos ? p : p.substr(slash + 1))) {
      holding.insert(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash));
    }
  }
  return holding;
}

// The folder DOS sees when none is named: the top level, or when that holds no issue file,
// the one folder that does. Issues in several folders inside and none at the top refuse the
// archive, with a few of the folders named.
std::string FolderOfIssues(const zip::Index& index, const std::string& archive) {
  const std::set<std::string_view> holding = FoldersOfIssues(index);
  if (holding.size() == 1) return std::string(*holding.begin());
  if (holding.size() > 1 && holding.count("") == 0) {
    std::vector<std::string> names;
    names.reserve(holding.size());
    for (const std::string_view f : holding) names.push_back(zip::Shortened(f));
    throw ArchiveError(archive + ": the archive holds issues in several folders (" +
                       CutList(names, kFoldersNamed) + "); name one, as in " + archive + "/" +
                       std::string(*holding.begin()));
  }
  return "";
}

}  // namespace

ArchiveError::ArchiveError(const std::string& message) : std::runtime_error(VisibleText(message)) {}

ZipFolder::~ZipFolder() = default;

ZipFolder::ZipFolder(const std::string& path, const std::optional<std::string>& inner)
    : source_(OpenSource(path)), name_(path) {
  zip::Index index = zip::ReadIndex(*source_);
  left_out_ = std::move(index.left_out);
  left_out_count_ = index.left_out_count;
  folder_ = inner ? NamedFolder(index, *inner, name_) : FolderOfIssues(index, name_);
  ListChildren(index);
  // The index's members stay, for the files among them to be opened; their paths go.
  members_ = std::move(index.members);
}

// The entries of the folder DOS sees: its members, and the folders below it that only the
// paths of their members name. The first of two members of one name is the one found.
void ZipFolder::ListChildren(const zip::Index& index) {
  const auto entry_of = [&](std::size_t k) -> std::optional<std::string_view> {
    const auto rest = Below(index.PathOf(index.members[k]), folder_);
    if (!rest || rest->empty()) return std::nullopt;
    return rest;
  };
  std::size_t count = 0;
  for (std::size_t k = 0; k < index.members.size(); ++k) count += entry_of(k).has_value();
  children_.reserve(count);
  for (std::size_t k = 0; k < index.members.size(); ++k) {
    const auto rest = entry_of(k);
    if (!rest) continue;
    const std::size_t slash = rest->find('/');
    Child child;
    child.entry = {std::string(rest->substr(0, slash)),
                   slash != std::string_view::npos ? EntryKind::kDirectory : index.members[k].kind,
                   true};
    child.member = k;
    children_.push_back(std::move(child));
  }
  std::stable_sort(children_.begin(), children_.end(),
                   [](const Child& a, const Child& b) { return a.entry.name < b.entry.name; });
  children_.erase(
      std::unique(children_.begin(), children_.end(),
                  [](const Child& a, const Child& b) { return a.entry.name == b.entry.name; }),
      children_.end());
}

std::optional<std::vector<FolderEntry>> ZipFolder::List() {
  std::vector<FolderEntry> entries;
  entries.reserve(children_.size());
  for (const Child& child : children_) entries.push_back(child.entry);
  return entries;
}

DosFolder::Opened ZipFolder::Open(const std::string& name) {
  const auto found =
      std::lower_bound(children_.begin(), children_.end(), name,
                       [](const Child& c, const std::string& n) { return c.entry.name < n; });
  if (found == children_.end() || found->entry.name != name) {
    return {nullptr, dos_error::kFileNotFound};
  }
  if (found->entry.kind != EntryKind::kFile) return {nullptr, dos_error::kAccessDenied};
  // Straight to the member's place; one that cannot be read, or no longer reads as the
  // index has it, fails as a disk does.
  auto reader = zip::OpenMember(source_, members_[found->member],
                                folder_.empty() ? name : folder_ + "/" + name);
  if (!reader) return {nullptr, dos_error::kDiskRead};
  return {std::move(reader), 0};
}

std::vector<std::string> ZipFolder::Notes() const {
  std::vector<std::string> notes;
  if (left_out_count_ > 0) {
    std::string list = CutList(left_out_, left_out_.size());
    if (left_out_count_ > left_out_.size()) {
      list += " and " + Count(static_cast<long long>(left_out_count_ - left_out_.size())) + " more";
    }
    notes.push_back(VisibleText(name_ + ": " + Count(static_cast<long long>(left_out_count_)) +
                                (left_out_count_ == 1 ? " member is" : " members are") +
                                " left out, as rivex cannot take their paths: " + list));
  }
  for (const std::string& trouble : source_->troubles) {
    notes.push_back(VisibleText(name_ + ": " + trouble));
  }
  if (source_->more_troubles > 0) {
    notes.push_back(VisibleText(name_ + ": and " +
                                Count(static_cast<long long>(source_->more_troubles)) +
                                " more members cannot be read"));
  }
  return notes;
}

const ZipFolder::Counts& ZipFolder::counts() const {
  return source_->counts;
}

std::optional<ArchivePath> SplitArchivePath(const std::string& path) {
  for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string archive = path.substr(0, end);
    if (archive.size() < 4) continue;
    std::string suffix = archive.substr(archive.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct stat st {};
    if (suffix == ".zip" && stat(archive.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      return ArchivePath{archive, path.substr(end + 1)};
    }
  }
  return std::nullopt;
}

std::unique_ptr<ZipFolder> OpenArchive(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (const auto split = SplitArchivePath(path)) {
      return std::make_unique<ZipFolder>(split->archive, split->inner);
    }
  }
  return std::make_unique<ZipFolder>(path);
}

}  // namespace rivex

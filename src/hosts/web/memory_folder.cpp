/*
 * Keeps file bytes in a map by name and serves listings and sequential reads from it. Open gives
 * each reader a share of the bytes and a position of its own, so readers of one file do not
 * disturb each other.
 */
#include "hosts/web/memory_folder.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace rivex {

namespace {

class MemoryReader : public FolderReader {
 public:
  explicit MemoryReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}

  std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
    // The position never passes the size, so the subtraction cannot wrap; at the end n is 0, and
    // so is the result of further reads.
    const std::size_t n = std::min(size, bytes_->size() - at_);
    if (n > 0) std::memcpy(to, bytes_->data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void MemoryFolder::Add(const std::string& name, std::vector<std::uint8_t> bytes) {
  files_[name] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::optional<std::vector<FolderEntry>> MemoryFolder::List() {
  std::vector<FolderEntry> entries;
  entries.reserve(files_.size());
  // Dropped files come from the user's own disk: none is write-protected here.
  for (const auto& [name, bytes] : files_) entries.push_back({name, EntryKind::kFile, false});
  return entries;
}

DosFolder::Opened MemoryFolder::Open(const std::string& name) {
  // The name must match exactly, case included.
  const auto found = files_.find(name);
  if (found == files_.end()) return {nullptr, dos_error::kFileNotFound};
  return {std::make_unique<MemoryReader>(found->second), 0};
}

}  // namespace rivex

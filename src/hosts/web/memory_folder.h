// Files held in memory as the DOS folder: what the page's user dropped or chose, read where
// it lies. Nothing of it was ever on a disk, and nothing is written anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_folder.h"

namespace rivex {

class MemoryFolder : public DosFolder {
 public:
  // Adds a file, or puts `bytes` in place of the file of the same name.
  void Add(const std::string& name, std::vector<std::uint8_t> bytes);
  bool empty() const { return files_.empty(); }

  std::optional<std::vector<FolderEntry>> List() override;
  Opened Open(const std::string& name) override;

 private:
  // Shared with the readers, so that a file open for reading outlives a replacement.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files_;
};

}  // namespace rivex

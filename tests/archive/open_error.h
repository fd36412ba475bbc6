// What the archive tests ask of an archive before the program starts: the message it is
// refused with.
#pragma once

#include <optional>
#include <string>

#include "hosts/archive/zip_folder.h"

namespace rivex::testing {

// The message an archive ends with before the program starts, or "" when it opens; with
// `inner`, opened as the folder DOS sees.
inline std::string OpenError(const std::string& path,
                             const std::optional<std::string>& inner = std::nullopt) {
  try {
    ZipFolder folder(path, inner);
  } catch (const ArchiveError& e) {
    return e.what();
  }
  return "";
}

}  // namespace rivex::testing

// Files that appear whole or not at all: written beside the target under a temporary name
// and renamed over it, so that a reader never sees half a file and a failed write leaves
// the old one as it was.
#pragma once

#include <string>
#include <string_view>

namespace rivex {

// Writes `bytes` to `path`, with the mode any new file would get. On failure returns false,
// leaves nothing behind and, when `error` is given, says why, naming the path.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace rivex

// Messages for the user, built from anybody's bytes: names of files, folders and archive
// members, text read from a file, values from the environment. Every tool prints such a
// piece only through VisibleText, so that no byte of it can steer the terminal the message
// is read in, and a JSON string made of it stays valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rivex {

// `bytes` as text that shows every byte: valid UTF-8 of printable characters is kept, a
// control character (C0, DEL or C1) becomes "?", and a byte that is no part of valid UTF-8
// becomes U+FFFD.
std::string VisibleText(std::string_view bytes);

// A count with its thousands marked: 5000 as "5,000".
std::string Count(long long n);
// The same for a count an outside file gives, which may be past the largest signed number.
std::string UnsignedCount(std::uint64_t n);

// The first `most` items joined by ", ", the rest told by their count: "a, b, c and 9,990
// more". Each item is made visible.
std::string CutList(const std::vector<std::string>& items, std::size_t most);

}  // namespace rivex

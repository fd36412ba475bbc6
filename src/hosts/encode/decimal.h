// Numbers as the parameters of terminal sequences take them: decimal, no sign for the
// counts, rows, colours and sizes they are, and no leading zero.
#pragma once

#include <charconv>
#include <string>

namespace rivex {

inline void AppendNumber(std::string& out, int n) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace rivex

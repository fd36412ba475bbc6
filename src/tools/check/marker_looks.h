// What an author means as a marker line, whatever the reader makes of it: a line that holds
// nothing but "START n;" or "END n;" markers, in any case and spacing, and what the reader
// takes from it instead when it takes something else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/article_index.h"

namespace rivex {

struct MarkerLook {
  std::string written;  // the marker as it stands in the line: "start 12 ;"
  bool start = false;   // START, else END
  std::int32_t number = 0;
  // Whether the reader takes it as written; when not, the words that say why.
  bool taken = false;
  std::string why;
};

// The markers a line looks like it holds, each judged against what the reader reads from
// the line; nothing when the line is not made of markers only.
std::optional<std::vector<MarkerLook>> LookForMarkers(std::string_view line, const LineMarks& read);

}  // namespace rivex

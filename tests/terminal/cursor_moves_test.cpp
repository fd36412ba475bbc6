// The cursor's moves: the shortest of those the terminal has, chosen by a table of places,
// and every move, followed as a terminal follows it, lands where it was planned to.
#include "hosts/terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace rivex {
namespace {

// Plans and writes from the same `from`, since a relative move is right only from the place it was
// planned for. `again` is what writing the cells between once more would cost in bytes; left out,
// that way is not offered.
std::string Bytes(const CursorPlace& from, int column, int row, const TerminalCapabilities& can,
                  std::optional<std::size_t> again = std::nullopt) {
  std::string out;
  AppendCursorMove(out, PlanCursorMove(from, column, row, can, again), from, column, row);
  return out;
}

TEST(CursorMoves, TheShortestMoveTheTerminalHasIsChosen) {
  TerminalCapabilities no_relative;
  no_relative.relative_moves = false;
  TerminalCapabilities no_absolute;
  no_absolute.row_absolute = no_absolute.column_absolute = false;
  // Copied from `no_relative`, so it lacks relative moves as well; what remains is the full
  // position, the feed and the return.
  TerminalCapabilities only_position = no_relative;
  only_position.row_absolute = only_position.column_absolute = false;
  struct Case {
    const char* what;
    CursorPlace from;
    int column, row;
    TerminalCapabilities can;
    const char* want;
  };
  // Places count from 0, the sequences from 1, so column 5, row 2 is "\x1b[3;6H". Ten rows down
  // ties at five bytes with "\x1b[21d", and the relative move is wanted. From row 2, above the
  // region 5 to 20, the row is wanted absolute though "\x1b[8B" would be a byte shorter.
  const Case cases[] = {
      {"from nowhere known, home", {}, 0, 0, {}, "\x1b[H"},
      {"from nowhere known", {}, 5, 2, {}, "\x1b[3;6H"},
      {"already there", {7, 3}, 7, 3, {}, ""},
      {"the next line's start", {10, 4}, 0, 5, {}, "\n\r"},
      {"two rows down", {0, 0}, 0, 2, {}, "\n\n"},
      {"three right", {10, 4}, 13, 4, {}, "\x1b[3C"},
      {"one left", {10, 4}, 9, 4, {}, "\x1b[D"},
      {"five up", {10, 9}, 10, 4, {}, "\x1b[5A"},
      {"ten down, as long as to the row", {10, 10}, 10, 20, {}, "\x1b[10B"},
      {"to a column of an unknown one", {-1, 5}, 7, 6, {}, "\n\x1b[8G"},
      {"out of the scroll region", {3, 2, 5, 20}, 3, 10, {}, "\x1b[11d"},
      {"within the scroll region", {3, 6, 5, 20}, 3, 10, {}, "\x1b[4B"},
      {"left without relative moves", {10, 3}, 4, 3, no_relative, "\x1b[5G"},
      {"far down without relative moves", {5, 3}, 5, 20, no_relative, "\x1b[21d"},
      {"left without absolute moves", {40, 3}, 10, 3, no_absolute, "\x1b[30D"},
      {"far down with positions only", {0, 3}, 0, 20, only_position, "\x1b[21H"},
      {"a feed and a return with positions only", {9, 3}, 0, 4, only_position, "\n\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(c.from, c.column, c.row, c.can), c.want) << c.what;
  }
}

TEST(CursorMoves, CellsWrittenAgainAreTakenOnlyAlongTheRowAndWhenShorter) {
  const CursorPlace from{10, 4};
  // Two cells of one byte each beat "\x1b[2C".
  EXPECT_EQ(PlanCursorMove(from, 12, 4, {}, 2).horizontal, CursorMove::Horizontal::kAgain);
  // The size is the cost passed in, 2 bytes against the 4 of the relative move.
  EXPECT_EQ(PlanCursorMove(from, 12, 4, {}, 2).size, 2u);
  // Two cells of three bytes each do not.
  EXPECT_EQ(Bytes(from, 12, 4, {}, 6), "\x1b[2C");
  // Nor cells on another row, or too far on.
  EXPECT_EQ(Bytes(from, 12, 5, {}, 2), "\n\x1b[2C");
  // A cost of 0 wins any comparison of lengths, so here only the distance, five columns, can rule
  // the cells out.
  EXPECT_EQ(Bytes(from, 15, 4, {}, 0), "\x1b[5C");
  // Nor cells behind the cursor.
  EXPECT_EQ(Bytes({40, 4}, 38, 4, {}, 0), "\x1b[2D");
}

// The cursor as a terminal of 80x25 moves it, for the sequences a move may hold; a sequence
// the terminal lacks fails the test.
struct Follower {
  TerminalCapabilities can;
  // Starts as the place planned from; Follow changes its column and row and only reads its region.
  CursorPlace at;

  void Follow(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        at.row = std::min(at.row + 1, 24);
      } else if (bytes[i] == '\r') {
        at.column = 0;
      } else {
        // An ASSERT here leaves Follow alone, not the test that called it.
        ASSERT_EQ(bytes.substr(i, 2), "\x1b[");
        int params[2] = {0, 0}, count = 0;
        // Stops on the sequence's final byte, which the outer loop then steps past. In a sequence
        // cut short it stops on the string's terminating null, which the switch reports as no
        // move.
        for (i += 2; (bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'; ++i) {
          if (bytes[i] == ';') {
            ++count;
          } else {
            params[count] = params[count] * 10 + (bytes[i] - '0');
          }
        }
        // A parameter left out reads as 0 and counts as 1: "\x1b[D" goes one left, and "\x1b[21H"
        // goes to row 20, column 0.
        const int n = std::max(params[0], 1);
        const bool inside = at.region_top < 0 ||
                            (at.row >= at.region_top && at.row <= at.region_bottom);
        // The region's edges stop A and B only when the cursor starts inside it. With region 2 to
        // 10, "\x1b[20B" from row 4 ends at row 10, so a plan to reach row 24 that way is caught.
        const int top = inside && at.region_top >= 0 ? at.region_top : 0;
        const int bottom = inside && at.region_top >= 0 ? at.region_bottom : 24;
        switch (bytes[i]) {
          case 'H':
            at.row = n - 1;
            at.column = std::max(params[1], 1) - 1;
            break;
          case 'd':
            // An EXPECT, so a sequence the terminal lacks is reported and still followed. H has no
            // such check: every terminal here is taken to have it.
            EXPECT_TRUE(can.row_absolute);
            at.row = n - 1;
            break;
          case 'G':
            EXPECT_TRUE(can.column_absolute);
            at.column = n - 1;
            break;
          case 'A':
          case 'B':
          case 'C':
          case 'D':
            EXPECT_TRUE(can.relative_moves);
            if (bytes[i] == 'A') at.row = std::max(at.row - n, top);
            if (bytes[i] == 'B') at.row = std::min(at.row + n, bottom);
            if (bytes[i] == 'C') at.column = std::min(at.column + n, 79);
            if (bytes[i] == 'D') at.column = std::max(at.column - n, 0);
            break;
          default:
            ADD_FAILURE() << "not a move: " << bytes[i];
        }
      }
    }
  }
};

TEST(CursorMoves, EveryMoveLandsWhereItWasPlannedInTheBytesItCounted) {
  TerminalCapabilities no_relative, no_absolute, only_position;
  no_relative.relative_moves = only_position.relative_moves = false;
  no_absolute.row_absolute = no_absolute.column_absolute = false;
  only_position.row_absolute = only_position.column_absolute = false;
  // Serves for columns and rows alike, with the last row, 24, and the last column, 79, among them.
  const int places[] = {0, 1, 2, 3, 4, 9, 10, 11, 24, 79};
  for (const TerminalCapabilities& can : {TerminalCapabilities{}, no_relative, no_absolute,
                                          only_position}) {
    // Only the region's two fields are used from these; the starting place comes from the loops
    // below, where -1 is an unknown column or row.
    for (const CursorPlace region : {CursorPlace{}, CursorPlace{-1, -1, 2, 10}}) {
      for (const int from_column : {-1, 0, 3, 10, 79}) {
        for (const int from_row : {-1, 0, 2, 4, 10, 24}) {
          for (const int column : places) {
            for (const int row : places) {
              if (row > 24) continue;
              const CursorPlace from{from_column, from_row, region.region_top,
                                     region.region_bottom};
              // No cells are offered for writing again, so the bytes hold only control sequences,
              // which is all Follower can read.
              const std::string bytes = Bytes(from, column, row, can);
              Follower terminal{can, from};
              terminal.Follow(bytes);
              const std::string what = std::to_string(from_column) + "," +
                                       std::to_string(from_row) + " to " + std::to_string(column) +
                                       "," + std::to_string(row);
              // ASSERTs, so the first wrong move ends the test instead of repeating its failure
              // over thousands of combinations.
              ASSERT_EQ(terminal.at.column, column) << what;
              ASSERT_EQ(terminal.at.row, row) << what;
              // The planner's choice of the shortest move rests on this count, so it must equal
              // the bytes really written.
              ASSERT_EQ(PlanCursorMove(from, column, row, can).size, bytes.size()) << what;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace rivex

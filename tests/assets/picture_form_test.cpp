// The logo picture, its palette and the farewell screen, checked against their layouts.
#include <gtest/gtest.h>

#include <set>

#include "assets/assets.h"

namespace rivex {
namespace {

constexpr int kLogoDark = 70, kLogoBright = 249;

TEST(LogoPicture, UsesTheBlackAndTwoRedsOnly) {
  std::set<int> used(LogoPicture.begin(), LogoPicture.end());
  EXPECT_EQ(used, (std::set<int>{0, kLogoDark, kLogoBright}));
}

// Rows and columns counted from 0; the picture is stored top row first.
TEST(LogoPicture, DrawsWithinItsBox) {
  int top = 200, bottom = -1, left = 320, right = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (LogoPicture[320 * y + x] == 0) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_GE(top, 6);
  EXPECT_LE(bottom, 137);
  EXPECT_GE(left, 11);
  EXPECT_LE(right, 232);
}

TEST(LogoPalette, HoldsBlackAndTheTwoRedsInSixBitComponents) {
  const auto entry = [](int i) {
    return std::array<int, 3>{LogoPalette[3 * i], LogoPalette[3 * i + 1], LogoPalette[3 * i + 2]};
  };
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(kLogoDark), (std::array<int, 3>{38, 0, 0}));
  EXPECT_EQ(entry(kLogoBright), (std::array<int, 3>{63, 0, 0}));
  for (const std::uint8_t c : LogoPalette) EXPECT_LE(c, 63);
}

TEST(FarewellScreen, LeavesItsLastThreeRowsBlankForTheCredits) {
  for (int cell = 22 * 80; cell < 25 * 80; ++cell) {
    EXPECT_EQ(FarewellScreen[2 * cell], ' ') << "cell " << cell;
    EXPECT_EQ(FarewellScreen[2 * cell + 1], 15) << "cell " << cell;
  }
}

TEST(FarewellScreen, DrawsItsRowsInBluesCyansAndGreysOnBlack) {
  std::set<int> used;
  for (int cell = 0; cell < 22 * 80; ++cell) used.insert(FarewellScreen[2 * cell + 1]);
  EXPECT_EQ(used, (std::set<int>{1, 3, 7, 8, 9, 11, 15}));
  // and not a blank screen: every row of the picture's middle holds something to see
  int drawn = 0;
  for (int cell = 0; cell < 22 * 80; ++cell) drawn += FarewellScreen[2 * cell] != ' ';
  EXPECT_GT(drawn, 200);
}

}  // namespace
}  // namespace rivex

#include "shell/TclDepthGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

// Every character that may open a level of Tcl's regex recursion counts,
// wherever it stands; lookaheads count far more; a literal pattern nothing.
TEST(TclDepthGuard, PatternStackCountsEveryLevel) {
  size_t level = TclDepthGuard::patternStack("(", 1);
  ASSERT_GT(level, 0u);
  struct Row {
    std::string pattern;
    size_t levels;
  } rows[] = {
      {"abc", 0},
      {"***=((((", 0},
      {"(a)(b)", 2},
      {"((a))", 2},
      {"a*?b+c?d{2}", 5},
      {"(a)\\1\\2", 3},
      {"[(]", 1},
      {"\\(", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TclDepthGuard::patternStack(row.pattern.data(), row.pattern.size()), row.levels * level) << row.pattern;
  }
  size_t lookahead = TclDepthGuard::patternStack("(?=a)", 5);
  EXPECT_GT(lookahead, 10 * level);
  EXPECT_EQ(TclDepthGuard::patternStack("(?!a)", 5), lookahead);
}

// The parse and the pattern are refused below the floor and by their size,
// however the pattern is shaped; short patterns pass unread on a large room.
TEST(TclDepthGuard, RoomDecides) {
  const size_t floor = TclDepthGuard::kFloor;
  EXPECT_FALSE(TclDepthGuard::roomToParse(floor - 1));
  EXPECT_TRUE(TclDepthGuard::roomToParse(floor));
  EXPECT_FALSE(TclDepthGuard::roomForPattern("a", 1, floor - 1));

  std::string nested = repeat("(", 100000) + "a" + repeat(")", 100000);
  std::string sequence = repeat("(a)", 100000);
  std::string lookaheads = repeat("(?=", 1000) + "a" + repeat(")", 1000);
  for (const std::string* pattern : {&nested, &sequence, &lookaheads}) {
    size_t need = TclDepthGuard::patternStack(pattern->data(), pattern->size());
    EXPECT_FALSE(TclDepthGuard::roomForPattern(pattern->data(), pattern->size(), floor + need - 1)) << *pattern;
    EXPECT_TRUE(TclDepthGuard::roomForPattern(pattern->data(), pattern->size(), floor + need)) << *pattern;
  }
  EXPECT_TRUE(TclDepthGuard::roomForPattern("(a)+(b)*", 8, size_t(8) << 20));
  // The test runs on a stack with room for an ordinary pattern.
  EXPECT_TRUE(TclDepthGuard::roomToParse());
  EXPECT_TRUE(TclDepthGuard::roomForPattern("(a)+", 4));
}

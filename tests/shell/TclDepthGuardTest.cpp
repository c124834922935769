#include "shell/TclDepthGuard.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

std::string guardRepeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

// Every character (not byte: Tcl compiles 16-bit characters) counts as an
// element of Tcl's state chain; every one that may open a level of its
// recursion counts that as well, wherever it stands, and an alternative an
// element more; a bound copies the atom before it; lookaheads count far more.
TEST(TclDepthGuard, PatternStackCountsEveryElement) {
  const size_t e = TclDepthGuard::patternStack("a", 1);
  const size_t level = TclDepthGuard::patternStack("*", 1) - e;
  ASSERT_GT(e, 0u);
  ASSERT_GT(level, e);
  struct Row {
    std::string pattern;
    size_t elements;
    size_t levels;
  } rows[] = {
      {"abc", 3, 0},           {"***=((((", 4, 0},     {"(a)(b)", 6, 2},      {"((a))", 5, 2},
      {"a*?b+c?d{2}", 10, 5},  {"(a)\\1\\2", 7, 3}, {"[(]", 3, 1},         {"\\(", 2, 1},
      {"(ab){3}", 11, 2},      {"a{255}", 256, 1},     {"a{2,5}", 6, 1},      {"a{2,}", 4, 1},
      {"a{x}", 4, 1},          {"a|b", 4, 0},          {"\xc3\xa9\xc3\xa9", 2, 0},
      {"\xf0\x9f\x98\x80", 2, 0},  {"***=\xc3\xa9\xf0\x9f\x98\x80", 3, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TclDepthGuard::patternStack(row.pattern.data(), row.pattern.size()), row.elements * e + row.levels * level)
        << row.pattern;
  }
  std::string nestedBounds = "((a{255}){255}){255}";
  EXPECT_GT(TclDepthGuard::patternStack(nestedBounds.data(), nestedBounds.size()), size_t(255 * 255 * 255) * e);
  size_t lookahead = TclDepthGuard::patternStack("(?=a)", 5) - TclDepthGuard::patternStack("(??a)", 5);
  EXPECT_GT(lookahead, 10 * level);
  EXPECT_EQ(TclDepthGuard::patternStack("(?!a)", 5), TclDepthGuard::patternStack("(?=a)", 5));
}

// The matcher walks no chain of states: only the levels, alternatives and
// lookaheads count, and lookaheads by how deep they nest, not how many follow
// one another.
TEST(TclDepthGuard, MatchingCountsLevelsAlone) {
  const size_t e = TclDepthGuard::patternStack("a", 1);
  const size_t level = TclDepthGuard::patternStack("*", 1) - e;
  auto match = [](const std::string& p) { return TclDepthGuard::patternMatchStack(p.data(), p.size()); };
  EXPECT_EQ(match("abcdef"), 0u);
  EXPECT_EQ(match("***=((((a|"), 0u);
  EXPECT_EQ(match("(a)*"), 2 * level);
  EXPECT_EQ(match("a|b|c"), 2 * e);
  std::string longChain = guardRepeat("a", 100000);
  EXPECT_EQ(match(longChain), 0u);
  EXPECT_EQ(TclDepthGuard::patternStack(longChain.data(), longChain.size()), 100000 * e);
  const size_t group = match("(?:a)");
  const size_t one = match("(?=a)") - group;
  EXPECT_GT(one, 10 * level);
  EXPECT_EQ(match("(?=a)(?=b)(?!c)"), 3 * group + one);
  EXPECT_EQ(match("(?=a(?=b(?!c)))"), 3 * group + 3 * one);
  // Room for the matching alone, not the compilation.
  const size_t floor = TclDepthGuard::kFloor;
  EXPECT_TRUE(TclDepthGuard::roomToMatchPattern(longChain.data(), longChain.size(), floor));
  EXPECT_FALSE(TclDepthGuard::roomForPattern(longChain.data(), longChain.size(), floor + 1000 * e));
  EXPECT_FALSE(TclDepthGuard::roomToMatchPattern("(a)", 3, floor + level - 1));
  EXPECT_TRUE(TclDepthGuard::roomToMatchPattern("(a)", 3, floor + level));
}

// A parse may nest while the room it began with pays for what its open
// levels owe and the room left keeps the floor; the thread's parse enters and
// leaves levels so.
TEST(TclDepthGuard, NestingOwesTheLaterWork) {
  const size_t floor = TclDepthGuard::kFloor;
  const size_t index = TclDepthGuard::kNestLevel;
  EXPECT_TRUE(TclDepthGuard::roomToNest(floor + 10 * index, floor, 10 * index));
  EXPECT_FALSE(TclDepthGuard::roomToNest(floor + 10 * index, floor, 11 * index));
  EXPECT_FALSE(TclDepthGuard::roomToNest(floor + 10 * index, floor - 1, 0));
  EXPECT_FALSE(TclDepthGuard::roomToNest(floor - 1, floor, 0));

  // On a stack of 1 MB, the levels an index owes run out long before the room.
  testsupport::onStackOf(size_t(1) << 20, [&] {
    int entered = 0;
    while (entered < 100000 && TclDepthGuard::enterParse(index)) ++entered;
    EXPECT_GT(entered, int(((size_t(1) << 20) - 2 * floor) / index));
    EXPECT_LE(entered, int((size_t(1) << 20) / index));
    for (int i = 0; i < entered; ++i) TclDepthGuard::leaveParse(index);
    // Levels that owe nothing are bounded by the floor alone.
    int free = 0;
    while (free < 100000 && TclDepthGuard::enterParse(0)) ++free;
    EXPECT_EQ(free, 100000);
    for (int i = 0; i < free; ++i) TclDepthGuard::leaveParse(0);
    EXPECT_TRUE(TclDepthGuard::enterParse(index));
    TclDepthGuard::leaveParse(index);
  });
}

// `glob` goes a level deeper for each brace group and directory.
TEST(TclDepthGuard, FilePatternStackCountsBracesAndDirectories) {
  const size_t level = TclDepthGuard::kFilePatternLevel;
  EXPECT_EQ(TclDepthGuard::filePatternStack("*.tcl", 5), level);
  EXPECT_EQ(TclDepthGuard::filePatternStack("a/{b,c}/{d{e,f}}", 16), 6 * level);
  std::string deep = guardRepeat("{a", 100000) + guardRepeat("}", 100000);
  EXPECT_FALSE(TclDepthGuard::roomForFilePattern(deep.data(), deep.size()));
  EXPECT_TRUE(TclDepthGuard::roomForFilePattern("{a,b}/*", 7));
}

// The parse and the pattern are refused below the floor and by their size,
// however the pattern is shaped; short patterns pass unread on a large room.
TEST(TclDepthGuard, RoomDecides) {
  const size_t floor = TclDepthGuard::kFloor;
  EXPECT_FALSE(TclDepthGuard::roomToParse(floor - 1));
  EXPECT_TRUE(TclDepthGuard::roomToParse(floor));
  EXPECT_FALSE(TclDepthGuard::roomForPattern("a", 1, floor - 1));

  std::string nested = guardRepeat("(", 100000) + "a" + guardRepeat(")", 100000);
  std::string sequence = guardRepeat("(a)", 100000);
  std::string lookaheads = guardRepeat("(?=", 1000) + "a" + guardRepeat(")", 1000);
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

}  // namespace ZTCL_TEST_FILE_ID

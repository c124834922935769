/*
 * Tests KtStr, a string type whose null and empty states differ and whose copies share one buffer
 * until one of them is written. Substrings and cuts at the front can reuse the buffer through an
 * offset. The tests observe the sharing through sharesBufferWith and by comparing chars()
 * pointers. The parsing, token, line and conversion methods are checked at their edges: end of
 * input, out-of-range numbers, and lengths past the end.
 */
#include "base/KtStr.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

namespace ZTCL_TEST_FILE_ID {

// Null equals only null, including a null const char*; empty equals "" but not null.
TEST(KtStr, NullAndEmptyAreDistinct) {
  KtStr def, fromNull(static_cast<const char*>(nullptr)), empty("");
  EXPECT_TRUE(def.isNull());
  EXPECT_TRUE(fromNull.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(def == fromNull);
  EXPECT_FALSE(def == empty);
  EXPECT_TRUE(def == static_cast<const char*>(nullptr));
  EXPECT_FALSE(empty == static_cast<const char*>(nullptr));
  EXPECT_TRUE(empty == "");
}

TEST(KtStr, CopiesShareUntilWritten) {
  KtStr a("hello");
  KtStr b(a);
  EXPECT_TRUE(a.sharesBufferWith(b));
  b.setAt(0, 'j');
  EXPECT_EQ(std::string(a.chars()), "hello");
  EXPECT_EQ(std::string(b.chars()), "jello");
  EXPECT_FALSE(a.sharesBufferWith(b));
}

// right(2) shares the source's buffer. mid and left pad with spaces when asked for more than
// remains: mid(4, 5) finds two characters, so three spaces follow.
TEST(KtStr, SubstringsShareOrPad) {
  KtStr s("abcdef");
  KtStr r = s.right(2);
  EXPECT_EQ(r, "ef");
  EXPECT_TRUE(r.sharesBufferWith(s));
  EXPECT_EQ(s.right(0), "");
  EXPECT_EQ(s.from(4), "ef");
  EXPECT_EQ(s.from(9), "");
  EXPECT_EQ(s.mid(2, 3), "cde");
  EXPECT_EQ(s.mid(4, 5), "ef   ");
  EXPECT_EQ(s.mid(1, 0), "abcdef");
  EXPECT_EQ(s.mid(8, 2), "  ");
  EXPECT_EQ(KtStr("abc").left(8), "abc     ");
  EXPECT_EQ(s.dropRight(2), "abcd");
  KtStr t("abc");
  t.resize(2);
  EXPECT_EQ(t, "ab");
}

// Cutting 2 of 10 characters only advances the offset. Cutting 6 instead moves the 4 that remain
// down to the buffer's start. On a shared buffer, only the offset moves and the other copy keeps
// its full text.
TEST(KtStr, FrontCutMovesOffsetOrCharacters) {
  KtStr s("0123456789");
  const char* before = s.chars();
  s.erase(0, 2);
  EXPECT_EQ(s, "23456789");
  EXPECT_EQ(s.chars(), before + 2);  // only the offset moved

  KtStr t("0123456789");
  const char* tb = t.chars();
  t.erase(0, 6);
  EXPECT_EQ(t, "6789");
  EXPECT_EQ(t.chars(), tb);  // characters moved down

  KtStr shared("0123456789");
  KtStr other(shared);
  shared.erase(0, 7);
  EXPECT_EQ(shared, "789");
  EXPECT_EQ(other, "0123456789");
  EXPECT_TRUE(shared.sharesBufferWith(other));

  KtStr mid("abcdef");
  mid.erase(2, 2);
  EXPECT_EQ(mid, "abef");
}

// The source pointer lies inside the string's own buffer, so its characters must be taken before
// the buffer is changed or reallocated.
TEST(KtStr, InsertOwnCharacters) {
  KtStr s("abcd");
  s.insert(0, s.chars() + 2);
  EXPECT_EQ(s, "cdabcd");
  KtStr t("xy");
  t.append(t.chars());
  EXPECT_EQ(t, "xyxy");
}

// Inserted text is not searched again: replacing a with aa in "aaa" gives six a's rather than
// looping. replaceFirst stops after one replacement.
TEST(KtStr, ReplaceVariants) {
  struct Case {
    const char* text;
    const char* what;
    const char* with;
    const char* all;
    const char* first;
  } cases[] = {
      {"a.b.c", ".", "::", "a::b::c", "a::b.c"},
      {"aaa", "a", "aa", "aaaaaa", "aaaa"},
      {"abcabc", "bc", "X", "aXaX", "aXabc"},
      {"abab", "ab", "ba", "baba", "baab"},
      {"none", "x", "y", "none", "none"},
  };
  for (const Case& c : cases) {
    KtStr a(c.text), f(c.text);
    a.replaceAll(c.what, c.with);
    f.replaceFirst(c.what, c.with);
    EXPECT_EQ(a, c.all) << c.text;
    EXPECT_EQ(f, c.first) << c.text;
  }
  KtStr r("hello world");
  r.replace(0, 5, "bye");
  EXPECT_EQ(r, "bye world");
  r.replace(4, 5, "everyone");
  EXPECT_EQ(r, "bye everyone");
  r.removeFirst("every");
  EXPECT_EQ(r, "bye one");
}

// nextToken skips runs of delimiters, consumes the string, and leaves it null once no token
// remains. takeLine returns the text before the first newline, possibly empty; when no newline is
// left, it takes everything and leaves the string null.
TEST(KtStr, TokensAndLines) {
  KtStr s("a  b");
  EXPECT_EQ(s.nextToken(" "), "a");
  EXPECT_EQ(s.nextToken(" "), "b");
  EXPECT_TRUE(s.isNull());
  EXPECT_TRUE(s.nextToken(" ").isNull());
  EXPECT_TRUE(KtStr("   ").firstToken(" ").isNull());
  EXPECT_EQ(KtStr("  x y").firstToken(" "), "x");

  KtStr l("x\ny");
  EXPECT_EQ(l.takeLine(), "x");
  EXPECT_EQ(l, "y");
  KtStr l2("\ny");
  EXPECT_EQ(l2.takeLine(), "");
  EXPECT_EQ(l2, "y");
  KtStr l3("y");
  EXPECT_EQ(l3.takeLine(), "y");
  EXPECT_TRUE(l3.isNull());
}

// A trailing \r is dropped and a 600-character line is read whole. A final line without a newline
// is still returned, with fail not set; at end of input the string becomes null.
TEST(KtStr, ReadLine) {
  std::istringstream in("one\r\n\n" + std::string(600, 'z') + "\nlast");
  KtStr s;
  s.readLine(in);
  EXPECT_EQ(s, "one");
  s.readLine(in);
  EXPECT_EQ(s, "");
  EXPECT_FALSE(s.isNull());
  s.readLine(in);
  EXPECT_EQ(s.length(), 600);
  s.readLine(in);
  EXPECT_EQ(s, "last");  // a last line without a line end is still a line
  EXPECT_FALSE(in.fail());
  s.readLine(in);
  EXPECT_TRUE(s.isNull());
}

// A word that ends at end of input leaves the stream good; a read with nothing left sets fail and
// leaves the word empty. readUntil stops before the delimiter, leaving it in the stream; a limit
// of 4 yields 3 characters.
TEST(KtStr, ReadWordAndUntil) {
  std::istringstream in("  alpha beta");
  KtStr w;
  in >> w;
  EXPECT_EQ(w, "alpha");
  in >> w;
  EXPECT_EQ(w, "beta");
  EXPECT_TRUE(in.good());  // input ended after characters: the word counts
  in >> w;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(w, "");

  std::istringstream u("key:value");
  KtStr k;
  k.readUntil(u, 100, ':');
  EXPECT_EQ(k, "key");
  EXPECT_EQ(u.peek(), ':');
  std::istringstream v("abcdef");
  k.readUntil(v, 4, ':');
  EXPECT_EQ(k, "abc");
}

// toInt accepts leading spaces but not trailing ones, and refuses a number that does not fit:
// 4294967297 is 2^32 + 1, while -2147483648, the smallest int, fits. ±1e39 exceeds the float
// range, but 3.4028235e38 rounds to FLT_MAX and is accepted; underflow to 0 counts as success.
TEST(KtStr, Conversions) {
  int i = 0;
  EXPECT_TRUE(KtStr(" 42").toInt(i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(KtStr("42 ").toInt(i));
  EXPECT_FALSE(KtStr("").toInt(i));
  EXPECT_TRUE(KtStr("-7").toInt(i));
  EXPECT_EQ(i, -7);
  double d = 0;
  EXPECT_TRUE(KtStr("1e3").toDouble(d));
  EXPECT_EQ(d, 1000.0);
  EXPECT_FALSE(KtStr("inf").toDouble(d));
  EXPECT_FALSE(KtStr("e5").toDouble(d));
  EXPECT_FALSE(KtStr("").toDouble(d));
  // Numbers beyond the type's range are refused, not wrapped or made infinite.
  EXPECT_FALSE(KtStr("4294967297").toInt(i));
  EXPECT_FALSE(KtStr("-2147483649").toInt(i));
  EXPECT_TRUE(KtStr("-2147483648").toInt(i));
  long l = 0;
  EXPECT_FALSE(KtStr("99999999999999999999").toLong(l));
  EXPECT_FALSE(KtStr("1e400").toDouble(d));
  float f = 0;
  EXPECT_FALSE(KtStr("1e39").toFloat(f));
  EXPECT_FALSE(KtStr("-1e39").toFloat(f));
  EXPECT_TRUE(KtStr("3.4e38").toFloat(f));
  // The shortest text of FLT_MAX lies a little above it.
  EXPECT_TRUE(KtStr("3.4028235e38").toFloat(f));
  EXPECT_EQ(f, FLT_MAX);
  EXPECT_TRUE(KtStr("1e-50").toFloat(f));  // underflows to 0
  unsigned h = 0;
  EXPECT_TRUE(KtStr("ff").toHexInt(h));
  EXPECT_EQ(h, 255u);
  EXPECT_TRUE(KtStr("0x10").toHexInt(h));
  EXPECT_EQ(h, 16u);

  struct B {
    const char* text;
    bool ok;
    bool value;
  } bools[] = {{"on", true, true},   {"Yes", true, true},  {"1", true, true},   {"TRUE", true, true},
               {"off", true, false}, {"no", true, false},  {"0", true, false},  {"False", true, false},
               {"2", false, false},  {"YESS", false, false}, {"", false, false}};
  for (const B& b : bools) {
    // v starts opposite to the expected value, so a pass shows that toBool wrote it; the words are
    // matched without regard to case.
    bool v = !b.value;
    EXPECT_EQ(KtStr(b.text).toBool(v), b.ok) << b.text;
    if (b.ok) {
      EXPECT_EQ(v, b.value) << b.text;
    }
  }
}

// compareNoCase returns -1, 0 or 1, and a shorter text that is a prefix of the other sorts first.
// KtStrCompare keeps null apart from empty.
TEST(KtStr, Comparisons) {
  EXPECT_EQ(KtStr("abc").compareNoCase("ABC"), 0);
  EXPECT_EQ(KtStr("abcd").compareNoCase("ABC"), 1);
  EXPECT_EQ(KtStr("ab").compareNoCase("ABC"), -1);
  EXPECT_EQ(KtStr("Header line").compareNoCasePrefix("HEADER"), 0);
  EXPECT_EQ(KtStr("abc").comparePrefix("ab"), 0);
  EXPECT_TRUE(KtStr("a") < KtStr("b"));
  EXPECT_TRUE(KtStr("b") >= "b");
  EXPECT_TRUE("a" <= KtStr("a"));
  EXPECT_TRUE(KtStr("file.gz").endsWith(".gz"));
  EXPECT_TRUE(KtStr("x").endsWith(""));
  EXPECT_FALSE(KtStr("z").endsWith(".gz"));
  EXPECT_EQ(KtStrCompare(KtStr(), KtStr()), 0);
  EXPECT_EQ(KtStrCompare(KtStr("a"), KtStr("b")), -1);
  EXPECT_EQ(KtStrCompare(KtStr("b"), KtStr("a")), 1);
  EXPECT_NE(KtStrCompare(KtStr(), KtStr("")), 0);
}

TEST(KtStr, SearchAndTrim) {
  KtStr s("a,b,c");
  int i = -1;
  EXPECT_TRUE(s.find(',', &i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(s.findLast(',', &i));
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(s.findNth(',', 2, &i));
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(s.findNth(',', 3, &i));
  EXPECT_EQ(s.count(','), 2);
  // Searching for '\0' finds the terminator at the index equal to the length, 5 here.
  EXPECT_TRUE(s.find('\0', &i));
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(s.findStr("b,c", &i));
  EXPECT_EQ(i, 2);

  KtStr t("  \n x y \t ");
  KtStr u(t);
  // With true, trimLeft removed the two spaces but kept the newline and everything after it.
  u.trimLeft(true);
  EXPECT_EQ(u, "\n x y \t ");
  t.trimLeft().trimRight();
  EXPECT_EQ(t, "x y");
  t.removeWhitespace();
  EXPECT_EQ(t, "xy");
  KtStr ws("   ");
  ws.trimRight();
  EXPECT_EQ(ws, "");
  EXPECT_EQ(KtStr("MiXed").toLower(), "mixed");
  EXPECT_EQ(KtStr("MiXed").toUpper(), "MIXED");
}

// sprintf output is cut to 1023 characters. appendField pads "abc" to width 5 and cuts "toolong"
// to width 3. appendFill with a count of 0 adds nothing, and streaming a null KtStr sets badbit.
TEST(KtStr, FormattingAndFields) {
  KtStr s;
  s.sprintf("%s", std::string(2000, 'q').c_str());
  EXPECT_EQ(s.length(), 1023);
  KtStr f("");
  f.appendField("abc", 5).appendField("toolong", 3).appendf("%d", 7);
  EXPECT_EQ(f, "abc  too7");
  KtStr p("x");
  p.prependFill(2, '0').appendFill(0, 'z');
  EXPECT_EQ(p, "00x");
  EXPECT_EQ(KtStr("ab") + "cd", "abcd");
  EXPECT_EQ("ab" + KtStr("cd"), "abcd");
  std::ostringstream out;
  out << KtStr("v");
  EXPECT_EQ(out.str(), "v");
  out << KtStr();
  EXPECT_TRUE(out.bad());
}

// Assigning a tail of its own buffer moves the offset instead of copying. With a count, assign
// keeps embedded zeros in the length, although chars() read as C text stops at the first zero.
TEST(KtStr, AssignSuffixOfOwnBufferMovesOffset) {
  KtStr s("prefix:rest");
  const char* at = s.chars() + 7;
  s.assign(at, 4);
  EXPECT_EQ(s, "rest");
  EXPECT_EQ(s.chars(), at);
  KtStr t("abc");
  t.assign("xyz\0pq", 6);
  EXPECT_EQ(t.length(), 6);
  EXPECT_EQ(std::string(t.chars()), "xyz");
}

// 5000 single appends pass through many buffer growths; every character must keep its place.
TEST(KtStr, ManyAppendsKeepContent) {
  KtStr s("");
  for (int i = 0; i < 5000; ++i) s.appendChar(char('a' + i % 26));
  ASSERT_EQ(s.length(), 5000);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(s[i], char('a' + i % 26));
}

}  // namespace ZTCL_TEST_FILE_ID

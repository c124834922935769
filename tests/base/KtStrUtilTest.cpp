/*
 * Checks the string helpers of base/KtStrUtil.h with table-driven GoogleTest cases. Each test
 * lists inputs beside expected results and loops over them under SCOPED_TRACE, so a failure names
 * its row. The environment tests call setenv and unsetenv before their tables, because
 * substitution and expansion read the live process environment. Results become std::string through
 * str, and through samePath where a path read back through expansion may differ only in its
 * slashes.
 */
#include "base/KtStrUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

// A null KtStr becomes "<null>", so a null result fails a check that expects an empty text, and an
// empty result fails a check for null.
std::string str(const KtStr& s) { return s.isNull() ? std::string("<null>") : std::string(s.chars()); }

// Keeps only the direction of a comparison, so the tables need not know its magnitude. For
// example, 7 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

// The path with repeated and trailing separators dropped.
std::string samePath(const std::string& path) {
  std::string out;
  // A slash is kept only when the output does not already end in one, and the empty check keeps a
  // leading slash. For example, "/data/ws//x/" becomes "/data/ws/x/" here, before the trailing
  // slash is dropped.
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  // The size check spares the root, so "/" stays "/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

// A substitution applies only where the value ends a whole directory. "/data/ws2/model" and
// "/data/ws.bak/x" stay as they are, and a bare "/data/ws" gains a slash after the reference. In a
// colon-separated list each entry is judged on its own, so "/data/wsx/y:/data/ws/y" changes only
// its second entry.
TEST(KtStrUtil, SubstituteEnvVarWritesWholeDirectoriesOnly) {
  setenv("KT_TEST_DATA", "/data/ws", 1);
  setenv("KT_TEST_SLASH", "/data/ws/", 1);
  setenv("KT_TEST_EMPTY", "", 1);
  unsetenv("KT_TEST_UNSET");
  struct Case {
    const char* var;
    const char* text;
    bool applied;
    const char* result;
  } cases[] = {
      {"KT_TEST_DATA", "/data/ws/model/m1", true, "$KT_TEST_DATA/model/m1"},
      {"KT_TEST_DATA", "/data/ws", true, "$KT_TEST_DATA/"},
      {"KT_TEST_DATA", "/data/ws/a:/data/ws/b", true, "$KT_TEST_DATA/a:$KT_TEST_DATA/b"},
      {"KT_TEST_DATA", "/data/ws//x", true, "$KT_TEST_DATA//x"},
      {"KT_TEST_DATA", "/data/ws2/model", false, "/data/ws2/model"},
      {"KT_TEST_DATA", "/data/ws.bak/x", false, "/data/ws.bak/x"},
      {"KT_TEST_DATA", "/data/wsx/y:/data/ws/y", true, "/data/wsx/y:$KT_TEST_DATA/y"},
      {"KT_TEST_DATA", "/other/m1", false, "/other/m1"},
      {"KT_TEST_SLASH", "/data/ws/x", true, "$KT_TEST_SLASH/x"},
      {"KT_TEST_EMPTY", "/data/ws/x", false, "/data/ws/x"},
      {"KT_TEST_UNSET", "/data/ws/x", false, "/data/ws/x"},
  };
  // Each row drives both forms. The member edits s in place and returns whether it applied. The
  // free function returns the new text, reports through its flag and leaves its argument as
  // written. samePath on both sides lets "/data/ws" count as read back from "$KT_TEST_DATA/",
  // which expands to "/data/ws/".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.var) + " in " + c.text);
    KtStr s(c.text);
    EXPECT_EQ(s.substituteEnvVar(c.var), c.applied);
    EXPECT_EQ(str(s), c.result);
    // The flag starts at the opposite of the expected answer, so the later check passes only if
    // the function writes it.
    bool applied = !c.applied;
    KtStr original(c.text);
    EXPECT_EQ(str(KtSubstituteEnvVar(original, c.var, &applied)), c.result);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(str(original), c.text);
    // What a writer stores, a reader expands back to the same path.
    EXPECT_EQ(samePath(str(KtExpandEnvVars(s))), samePath(c.text));
  }
  // The member calls chain on one object. This path goes on past the directory, so it expands back
  // to exactly its original text with no extra slash.
  KtStr path("/data/ws/model/m1");
  path.substituteEnvVar("KT_TEST_DATA");
  EXPECT_EQ(str(path.expandEnvVars()), "/data/ws/model/m1");
}

// Expansion replaces each $NAME with its value, and the name ends at a character such as '/' or a
// tab. An unset name stays as written, and an empty one disappears: "x$KT_TEST_EMPTY/y" gives
// "x/y". A value that holds a reference is expanded in turn, and a '$' with no name after it is
// plain text.
TEST(KtStrUtil, ExpandEnvVars) {
  setenv("KT_TEST_DATA", "/data/ws", 1);
  setenv("KT_TEST_NESTED", "$KT_TEST_DATA/sub", 1);
  setenv("KT_TEST_EMPTY", "", 1);
  unsetenv("KT_TEST_UNSET");
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"$KT_TEST_DATA/model/m1", "/data/ws/model/m1"},
      {"a $KT_TEST_DATA\tb", "a /data/ws\tb"},
      {"$KT_TEST_UNSET/x", "$KT_TEST_UNSET/x"},
      {"$KT_TEST_UNSET/$KT_TEST_DATA", "$KT_TEST_UNSET//data/ws"},
      {"$KT_TEST_NESTED/f", "/data/ws/sub/f"},
      {"x$KT_TEST_EMPTY/y", "x/y"},
      {"cost $ 5", "cost $ 5"},
      {"$", "$"},
      {"a\x7f$KT_TEST_UNSET", "a\x7f$KT_TEST_UNSET"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtStr s(c.text);
    EXPECT_EQ(str(s.expandEnvVars()), c.result);
    EXPECT_EQ(str(KtExpandEnvVars(KtStr(c.text))), c.result);
  }
  // A default-constructed KtStr is null, and expansion keeps it null instead of making it empty.
  KtStr null;
  EXPECT_TRUE(null.expandEnvVars().isNull());
}

TEST(KtStrUtil, ExpandEnvVarsEndsOnReferenceCycles) {
  setenv("KT_TEST_SELF", "x$KT_TEST_SELF", 1);
  setenv("KT_TEST_A", "$KT_TEST_B", 1);
  setenv("KT_TEST_B", "$KT_TEST_A", 1);
  // TWICE doubles its references on each round of expansion, so the text must also stop growing.
  setenv("KT_TEST_TWICE", "$KT_TEST_TWICE/$KT_TEST_TWICE", 1);
  for (const char* text : {"$KT_TEST_SELF/f", "$KT_TEST_A", "$KT_TEST_TWICE"}) {
    SCOPED_TRACE(text);
    KtStr s(text);
    s.expandEnvVars();
    EXPECT_TRUE(s.findStr("$KT_TEST_"));  // the cut leaves one reference as written
    // After n rounds TWICE holds 2^n references of 14 characters and 2^n - 1 slashes. That is
    // 61439 characters at n = 12 and 122879 at n = 13, so the bound allows about a dozen
    // doublings.
    EXPECT_LT(s.length(), 100000);
  }
}

// Without trailing digits the number is 1 and the base is the whole name, so "m" is followed by
// "m2". Leading zeros vanish: "take09" gives 9 and then "take10". Digits too large for an int
// count as no number. At 2147483647 the next name appends "2" rather than adding one.
TEST(KtStrUtil, NumberedNames) {
  struct Split {
    const char* name;
    const char* base;
    int number;
    const char* next;
  } splits[] = {
      {"m17", "m", 17, "m18"},
      {"m", "m", 1, "m2"},
      {"take9", "take", 9, "take10"},
      {"take09", "take", 9, "take10"},
      {"17", "", 17, "18"},
      {"a1b", "a1b", 1, "a1b2"},
      {"", "", 1, "2"},
      {"m99999999999", "m99999999999", 1, "m999999999992"},
      {"m2147483647", "m", 2147483647, "m21474836472"},
  };
  for (const Split& c : splits) {
    SCOPED_TRACE(c.name);
    KtStr base;
    int number = 0;
    KtSplitTrailingNumber(base, number, KtStr(c.name));
    EXPECT_EQ(str(base), c.base);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(str(KtNextNumberedName(KtStr(c.name))), c.next);
  }

  // The index of the first digit in "ab3c4" is 2. When there is no digit the call returns false
  // and leaves the index as it was.
  int index = -1;
  EXPECT_TRUE(KtFirstDigitIndex(KtStr("ab3c4"), &index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(KtFirstDigitIndex(KtStr("abc"), &index));
  EXPECT_EQ(index, 2);

  // An optional sign counts as consumed, so "-5x" consumes 2 characters. Text without digits
  // succeeds with 0 and consumes nothing. An overflowing value fails but still reports the 23
  // digits it read, so the number is checked only on success.
  struct Parse {
    const char* text;
    bool ok;
    long number;
    int consumed;
  } parses[] = {
      {"42abc", true, 42, 2},
      {"abc", true, 0, 0},
      {"-5x", true, -5, 2},
      {"", true, 0, 0},
      {"99999999999999999999999", false, 0, 23},
  };
  for (const Parse& c : parses) {
    SCOPED_TRACE(c.text);
    long number = 0;
    int consumed = -1;
    EXPECT_EQ(KtParseLeadingNumber(KtStr(c.text), &number, &consumed), c.ok);
    if (c.ok) {
      EXPECT_EQ(number, c.number);
    }
    EXPECT_EQ(consumed, c.consumed);
  }
}

// Digit runs at the same place in both names compare as numbers. So "take9" sorts before "take10",
// a name without the number sorts first, and "take010" equals "take10". Several runs are compared
// in turn, as with "x2y3" before "x2y10".
TEST(KtStrUtil, CompareNumbered) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"take9", "take10", -1},
      {"take10", "take9", 1},
      {"take", "take1", -1},
      {"frame2", "frame10", -1},
      {"frame2", "frame2", 0},
      {"x2y3", "x2y10", -1},
      {"a1b", "a1c", -1},
      {"a1", "a1b", -1},
      {"a1b", "a1", 1},
      {"b1", "a2", 1},
      {"ab1", "a1", 1},  // digits at different places: plain strcmp
      {"take010", "take10", 0},
      {"n99999999999999999999", "n5", 1},  // out of range: plain strcmp
      {"", "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sign(KtCompareNumbered(KtStr(c.a), KtStr(c.b))), c.sign);
  }
}

// A set of one name gives no prefix or suffix. An empty name beside others does not shorten them,
// so {"", "abc", "abd"} keeps prefix "ab". KtCommonAffixes makes the pair fit together. For {"ab",
// "aab"}, the separate "a" and "ab" would take 3 characters of the 2-character "ab", and the joint
// call gives "" and "b".
TEST(KtStrUtil, CommonAffixesOfNameSets) {
  struct Case {
    std::set<KtStr> names;
    const char* prefix;
    const char* suffix;
    const char* affixPrefix;
    const char* affixSuffix;
  } cases[] = {
      {{"take1.c3d", "take2.c3d"}, "take", ".c3d", "take", ".c3d"},
      {{"take1.c3d"}, "", "", "", ""},
      {{}, "", "", "", ""},
      {{"ab", "aab"}, "a", "ab", "", "b"},
      {{"abc", "xyz"}, "", "", "", ""},
      {{"", "abc", "abd"}, "ab", "", "ab", ""},
      {{"", "abc"}, "abc", "abc", "", ""},
      {{"aXb", "aYb"}, "a", "b", "a", "b"},
      {{"ab", "abab"}, "ab", "ab", "", ""},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const KtStr& n : c.names) label += std::string(n.chars()) + ",";
    SCOPED_TRACE(label);
    KtStr prefix, suffix;
    KtCommonPrefix(prefix, c.names);
    KtCommonSuffix(suffix, c.names);
    EXPECT_EQ(str(prefix), c.prefix);
    EXPECT_EQ(str(suffix), c.suffix);
    KtCommonAffixes(prefix, suffix, c.names);
    EXPECT_EQ(str(prefix), c.affixPrefix);
    EXPECT_EQ(str(suffix), c.affixSuffix);
  }

  // The list form counts each distinct name once, so two copies of "x.tcl" yield nothing until a
  // different name joins. The "junk" start shows the output is overwritten even when the result is
  // empty.
  KtList<KtStr> list;
  list.append("x.tcl");
  list.append("x.tcl");
  KtStr out("junk");
  KtCommonSuffixOfList(out, list);
  EXPECT_EQ(str(out), "");  // one distinct name
  list.append("b.tcl");
  KtCommonSuffixOfList(out, list);
  EXPECT_EQ(str(out), ".tcl");
}

// Empty lines at the start are dropped, and the indentation the lines share is removed. Tabs and
// blanks are different characters, so "\t\tx\n\ty" loses one tab, while a first line without
// indentation leaves every line as written.
TEST(KtStrUtil, Dedent) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"    x\n      y", "x\n  y"},
      {"\n\n  a\n\n  b\n", "a\n\nb\n"},
      {"x\n  y", "x\n  y"},
      {"\tx\n  y", "\tx\n  y"},  // blanks are not the tab indentation
      {"\t\tx\n\ty", "\tx\ny"},
      {"  \n    a", "\n  a"},
      {"", ""},
      {"\n\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtStr s(c.text);
    EXPECT_EQ(str(s.dedent()), c.result);
  }
}

TEST(KtStrUtil, CompareLocale) {
  EXPECT_LT(KtStr("apple").compareLocale(KtStr("banana")), 0);
  EXPECT_GT(KtStr("b").compareLocale(KtStr("a")), 0);
  EXPECT_EQ(KtStr("same").compareLocale(KtStr("same")), 0);
}

// KtSnprintf returns the length the whole text needs, 9 for "abcdef-42", while writing 7
// characters and the terminator into the 8 bytes. Filling the buffer with 'z' makes a missing
// terminator show as stray characters.
TEST(KtStrUtil, BoundedCharacterArrays) {
  char buf[8];
  EXPECT_EQ(KtSnprintf(buf, sizeof buf, "%s-%d", "abcdef", 42), 9);
  EXPECT_STREQ(buf, "abcdef-");

  memset(buf, 'z', sizeof buf);
  EXPECT_STREQ(KtStrcpy(buf, sizeof buf, "abc"), "abc");
  EXPECT_STREQ(KtStrcpy(buf, sizeof buf, "abcdefghijk"), "abcdefg");
  EXPECT_STREQ(KtStrcpy(buf, sizeof buf, nullptr), "");

  memset(buf, 'z', sizeof buf);
  KtStrncpy(buf, sizeof buf, "abcdef", 3);
  EXPECT_EQ(std::string(buf, 4), "abcz");  // strncpy leaves the rest alone
  EXPECT_STREQ(KtStrncpy(buf, sizeof buf, "abcdefghijk", 20), "abcdefg");
  EXPECT_STREQ(KtStrncpy(buf, sizeof buf, "ab", 20), "ab");

  KtStrcpy(buf, sizeof buf, "abc");
  // Only what fits is appended. "abc" plus "de" makes 5 characters, adding "fghij" would make 10
  // and stops at 7, and a full buffer takes nothing more.
  EXPECT_STREQ(KtStrcat(buf, sizeof buf, "de"), "abcde");
  EXPECT_STREQ(KtStrcat(buf, sizeof buf, "fghij"), "abcdefg");
  EXPECT_STREQ(KtStrcat(buf, sizeof buf, "x"), "abcdefg");

  char* dup = KtStrdup("copy");
  EXPECT_STREQ(dup, "copy");
  free(dup);
  EXPECT_EQ(KtStrdup(nullptr), nullptr);

  // A null start acts as empty and a null addition adds nothing. Each call returns the buffer to
  // use from then on, and the caller frees it.
  char* grown = KtStrAppendAlloc(nullptr, "ab");
  grown = KtStrAppendAlloc(grown, "cd");
  grown = KtStrAppendAlloc(grown, nullptr);
  EXPECT_STREQ(grown, "abcd");
  free(grown);

  // The last '/' in "a/b/c" is at offset 3. Searching for the terminator itself returns null,
  // where strrchr would return the terminator's address.
  const char* text = "a/b/c";
  EXPECT_EQ(KtStrLastChar(text, '/'), text + 3);
  EXPECT_EQ(KtStrLastChar(text, 'x'), nullptr);
  EXPECT_EQ(KtStrLastChar("", '/'), nullptr);
  EXPECT_EQ(KtStrLastChar(text, '\0'), nullptr);
  const char* constant = "resource";
  EXPECT_EQ(KtStrCast(constant), constant);
}

TEST(KtStrUtil, TrimAndNoCaseCompare) {
  struct Trim {
    const char* text;
    const char* right;
    const char* left;
    const char* both;
  } trims[] = {
      {"  a b \t\n", "  a b", "a b \t\n", "a b"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const Trim& c : trims) {
    SCOPED_TRACE(c.text);
    std::string r(c.text), l(c.text), b(c.text);
    EXPECT_STREQ(KtStrTrimRight(&r[0]), c.right);
    EXPECT_STREQ(KtStrTrimLeft(&l[0]), c.left);
    EXPECT_STREQ(KtStrTrim(&b[0]), c.both);
  }

  struct Cmp {
    const char* a;
    const char* b;
    int n;  // -1: the unbounded form
    bool equal;
  } cmps[] = {
      {"Hello", "hELLO", -1, true}, {"abc", "abd", -1, false}, {"abc", "ab", -1, false},
      {"ab", "abc", -1, false},     {"", "", -1, true},        {"abc", "ABD", 2, true},
      {"abc", "abd", 0, true},      {"ab", "AB", 5, true},     {"ab", "abc", 5, false},
  };
  for (const Cmp& c : cmps) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // The bounded form compares at most n characters. With 2, "abc" equals "ABD", and with 0 any
    // pair is equal. A bound past both ends still sees "ab" end before "abc".
    int r = c.n < 0 ? KtStrNoCaseCmp(c.a, c.b) : KtStrNoCaseCmpN(c.a, c.b, c.n);
    EXPECT_EQ(r == 0, c.equal);
  }
  // A text that ends first: the other's character, or its negation.
  EXPECT_EQ(KtStrNoCaseCmp("ab", "abc"), 'c');
  EXPECT_EQ(KtStrNoCaseCmp("abc", "ab"), -'c');
}

TEST(KtFindSortedStr, BinarySearch) {
  KtDArray<KtStr> one;
  one.append("m");
  EXPECT_EQ(KtFindSortedStr(one, "m"), 0);
  EXPECT_EQ(KtFindSortedStr(one, "a"), -1);
  EXPECT_EQ(KtFindSortedStr(one, KtStr()), -1);
  KtDArray<KtStr> none;
  EXPECT_EQ(KtFindSortedStr(none, "m"), -1);
  KtDArray<KtStr> many;
  for (const char* s : {"a", "c", "e", "g"}) many.append(s);
  EXPECT_EQ(KtFindSortedStr(many, "g"), 3);
  EXPECT_EQ(KtFindSortedStr(many, "d"), -1);
}

// Text up to 200 characters comes back unchanged. Longer text keeps its first 200 characters plus
// "...", so 50000 'z's shrink to 203 characters. The split row keeps 199 characters because the
// cut drops a character whole rather than splitting it.
TEST(KtStrUtil, QuoteForMessageCutsLongText) {
  const std::string a200(200, 'a');
  // 199 a's and then a two-byte character across the cut.
  const std::string split = std::string(199, 'a') + "\xc3\xa9" + "tail";
  struct Case {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {a200, a200},
      {a200 + "b", a200 + "..."},
      {std::string(50000, 'z'), std::string(200, 'z') + "..."},
      {split, std::string(199, 'a') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(str(KtQuoteForMessage(c.text.c_str())), c.quoted);
  }
  EXPECT_TRUE(KtQuoteForMessage(KtStr()).isNull());
}

TEST(KtStrUtil, QuoteForMessageEscapesControlCharacters) {
  const std::string a199(199, 'a');
  struct Case {
    std::string text;
    std::string quoted;
    bool keepLineBreaks;
  } cases[] = {
      {"pel\rvis", "pel\\rvis", false},
      {"a\nb\tc", "a\\nb\\tc", false},
      {"\x0b\x0c\x1b[2J", "\\x0b\\x0c\\x1b[2J", false},
      {"del\x7f", "del\\x7f", false},
      {std::string("nul\0", 4), "nul\\x00", false},
      {"\x01\x1f", "\\x01\\x1f", false},
      // A backslash is doubled, so that a typed "\r" differs from a carriage return.
      {"back\\slash \\r \"q\" ~", "back\\\\slash \\\\r \"q\" ~", false},
      // C1 controls: as UTF-8 (U+0085, U+009B) and as bytes of no UTF-8 sequence.
      {"a\xc2\x85" "b\xc2\x9b[2J", "a\\u0085b\\u009b[2J", false},
      {"\x9b[2J \x80\x9f", "\\x9b[2J \\x80\\x9f", false},
      // A UTF-8 sequence cut short or overlong leaves its bytes as bytes.
      {"\xe2\x80x \xc1\x80 \xe0\x80\x9b", "\xe2\\x80x \xc1\\x80 \xe0\\x80\\x9b", false},
      {std::string("\xc2", 1), "\xc2", false},
      {"\xc0\x81 \xc0", "\xc0\\x81 \xc0", false},
      // C0 80 is a NUL as Tcl hands it over, shown as the byte itself is.
      {"1\xc0\x80" "2 \xc0\x80\xc0\x80", "1\\x002 \\x00\\x00", false},
      // Left as they stand: printable ASCII, UTF-8 from U+00A0 on, other bytes above 0x7f.
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xff \xa0",
       "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xff \xa0", false},
      // The cut counts the characters of the text; the escape after it is whole.
      {a199 + "\r" + "tail", a199 + "\\r...", false},
      {std::string(200, '\x7f') + "x", [] {
         // Each of the 200 DEL characters before the cut becomes the four-character "\x7f", giving
         // 800 characters before the "...".
         std::string e;
         for (int i = 0; i < 200; ++i) e += "\\x7f";
         return e + "...";
       }(), false},
      // The cut keeps whole characters: a C1 control in UTF-8 across it goes whole.
      {a199 + "\xc2\x85" + "tail", a199 + "...", false},
      {std::string(198, 'a') + "\xc2\x85" + "tail", std::string(198, 'a') + "\\u0085...", false},
      {a199 + "\xc0\x80" + "tail", a199 + "...", false},
      {std::string(198, 'a') + "\xc0\x80" + "tail", std::string(198, 'a') + "\\x00...", false},
      // Stray bytes count one each, however many follow one another.
      {std::string(300, '\x9b'), [] {
         std::string e;
         for (int i = 0; i < 200; ++i) e += "\\x9b";
         return e + "...";
       }(), false},
      {std::string(300, '\\'), std::string(400, '\\') + "...", false},
      // Command output keeps its lines.
      {"gzip: a\rb\ngzip: c\x7f", "gzip: a\\rb\ngzip: c\\x7f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted.substr(0, 40));
    // The length is passed so the NUL row keeps its NUL instead of ending there. The result is
    // read by its length for the same reason.
    KtStr text(c.text.data(), unsigned(c.text.size()));
    KtStr quoted = KtQuoteForMessage(text, c.keepLineBreaks);
    EXPECT_EQ(std::string(quoted.chars(), size_t(quoted.length())), c.quoted);
    // KtEscapeForMessage does not cut, so it matches the quoted form only on texts that quoting
    // leaves whole.
    if (c.text.size() <= 200) {
      KtStr escaped = KtEscapeForMessage(text, c.keepLineBreaks);
      EXPECT_EQ(std::string(escaped.chars(), size_t(escaped.length())), c.quoted);
    }
  }
  // A caller's name is escaped but never cut; null gives an empty text.
  const std::string long300 = std::string(300, 'n') + "\t";
  EXPECT_EQ(str(KtEscapeForMessage(long300.c_str())), std::string(300, 'n') + "\\t");
  // KtQuoteForMessage keeps a null KtStr null. The escape form instead turns both a null KtStr and
  // a null pointer into an empty text.
  EXPECT_EQ(str(KtEscapeForMessage(KtStr())), "");
  EXPECT_EQ(str(KtEscapeForMessage(static_cast<const char*>(nullptr))), "");
}

// Newlines, tabs and backslashes stay as written here, so a typed "\x1b" inside the quoted command
// is unchanged. A real escape, carriage return, DEL, other control bytes and the C0 80 pair are
// escaped as in message quoting.
TEST(KtStrUtil, EscapeTerminalControlsKeepsLinesTabsAndBackslashes) {
  const struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"while executing\n\"set a\t\\x1b\\\\\"", "while executing\n\"set a\t\\x1b\\\\\""},
      {"a\x1b" "c\r\x7f\x01", "a\\x1b" "c\\r\\x7f\\x01"},
      {"c1\xc2\x9b \x9b caf\xc3\xa9", "c1\\u009b \\x9b caf\xc3\xa9"},
      {"set a \"\xc0\x80\"", "set a \"\\x00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(str(KtEscapeTerminalControls(c.text.c_str())), c.shown);
  }
}

namespace {

// names[i] joined by blanks, then "|" and the index entries.
std::string sortedText(const KtArray<KtStr>& names, const KtArray<int>& index) {
  std::string s;
  for (const KtStr& n : names) s += (s.empty() ? "" : " ") + str(n);
  s += " |";
  for (int i : index) s += " " + std::to_string(i);
  return s;
}

}  // namespace

// The sort orders names[first..last] and moves the index entries with them, and mode 1 reverses
// the order. A range that is empty or starts past the names changes nothing.
TEST(KtQuickSortStrings, SortsNamesAndCarriesTheIndex) {
  struct Row {
    std::vector<const char*> names;
    int mode, first, last;
    const char* expected;
  } rows[] = {
      {{"b", "c", "a"}, 0, 0, 2, "a b c | 2 0 1"},
      {{"b", "c", "a"}, 1, 0, 2, "c b a | 1 0 2"},
      // Upper case sorts before lower case; only the given range moves.
      {{"z", "d", "a", "Z", "b"}, 0, 1, 3, "z Z a d b | 0 3 2 1 4"},
      // A range of one, first above last, a negative last, first past the names.
      {{"b", "a"}, 0, 1, 1, "b a | 0 1"},
      {{"b", "a"}, 0, 1, 0, "b a | 0 1"},
      {{"b", "a"}, 0, 0, -1, "b a | 0 1"},
      {{"b", "a"}, 0, 2, 5, "b a | 0 1"},
      // A last past the names stops at the last one.
      {{"c", "b", "a"}, 0, 0, 9, "a b c | 2 1 0"},
  };
  for (const Row& r : rows) {
    KtArray<KtStr> names;
    KtArray<int> index;
    for (const char* n : r.names) {
      // Each index entry starts as its name's position. Range 1 to 3 of "z d a Z b" thus becomes
      // "Z a d" and carries index 3 2 1.
      index.append(names.count());
      names.append(n);
    }
    KtQuickSortStrings(names, index, r.mode, r.first, r.last);
    EXPECT_EQ(sortedText(names, index), r.expected) << r.names[0] << " mode " << r.mode;
  }
}

TEST(KtQuickSortStrings, ManyEqualNamesStayAPermutation) {
  // Equal names split badly at every step; the sort still ends soon and keeps
  // every index once.
  const int n = 20000;
  KtArray<KtStr> names;
  KtArray<int> index;
  for (int i = 0; i < n; ++i) {
    names.append(i % 1000 == 0 ? "b" : "a");
    index.append(i);
  }
  KtQuickSortStrings(names, index, 0, 0, n - 1);
  std::vector<bool> seen(n, false);
  for (int i = 0; i < n; ++i) {
    ASSERT_FALSE(seen[size_t(index[i])]);
    seen[size_t(index[i])] = true;
    // The names stay tied to their indexes: exactly the original positions divisible by 1000 held
    // "b".
    EXPECT_EQ(str(names[i]), index[i] % 1000 == 0 ? "b" : "a");
    if (i > 0) {
      EXPECT_LE(KtStrCompare(names[i - 1], names[i]), 0);
    }
  }
}

}  // namespace ZTCL_TEST_FILE_ID

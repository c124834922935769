/*
 * Tests the tagged-text reader and the small parsers of base/KtTaggedText.h. readItems drives
 * KtReadTaggedBlock as callers do: it stops once the global message stack holds an error or the
 * stream hits end of input, then takes the messages so each check sees only its own. An item is
 * either "TAG: value" on one line or "TAG {" with a body up to the matching "}", and that body can
 * be read again through KtISStream. The parsers consume what they read from the front of a KtStr,
 * and a failure posts messages that are joined with " | " when nested.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/KtDoubleLinkedList.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtTaggedText.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// simple is true for a "TAG: value" item and false for a block.
struct Item {
  std::string tag, value;
  bool simple;
  bool operator==(const Item& o) const { return tag == o.tag && value == o.value && simple == o.simple; }
};

// Prints an item in gtest failure output.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "{" << i.tag << ", \"" << i.value << "\", " << i.simple << "}";
}

// Reads items the way callers do: test the stack, then the end of input.
std::vector<Item> readItems(std::istream& in, std::string* messages = nullptr) {
  std::vector<Item> items;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    KtReadTaggedBlock(in, tag, value, &simple);
    // An error ends the loop before the item is kept, so a failed read never adds one. End of
    // input also ends the loop.
    if (KtGlobalMessages().hasError() || in.eof()) break;
    items.push_back({tag.chars(), value.chars(), simple});
  }
  // Taking the messages empties the global stack, so none reach the next row or test.
  std::string m = takeMessages();
  if (messages) *messages = m;
  return items;
}

std::vector<Item> readItems(const std::string& text, std::string* messages = nullptr) {
  std::istringstream in(text);
  return readItems(in, messages);
}

}  // namespace

TEST(KtTaggedText, ValueAndNestedBlock) {
  std::string messages;
  auto items = readItems("NAME: \"x y\"\nBLK {\n  a: 1\n  IN {\n    b: 2\n  }\n}\n", &messages);
  EXPECT_EQ(messages, "");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (Item{"NAME", "\"x y\"", true}));
  // A block's value is its body as text: lines lose their leading blanks, and nested braces stay
  // as written.
  EXPECT_EQ(items[1], (Item{"BLK", "a: 1\nIN {\nb: 2\n}\n", false}));

  // The body is read again through a string stream.
  KtISStream body(items[1].value.c_str());
  auto inner = readItems(body);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0], (Item{"a", "1", true}));
  EXPECT_EQ(inner[1], (Item{"IN", "b: 2\n", false}));
}

// A trailing backslash continues a value onto the next line. The backslash is dropped but the line
// end is kept, while inside a body the backslash stays in the text. Reading stops at the first
// error, so a row holds only the items read before it.
TEST(KtTaggedText, ItemTable) {
  struct Row {
    const char* name;
    std::string input;
    std::vector<Item> items;
    std::string messages;
  } rows[] = {
      {"comments and blank lines", "# c\n\n   # d\nA :  1 \n", {{"A", "1", true}}, ""},
      {"empty value", "A:\n", {{"A", "", true}}, ""},
      {"colon wins over braces", "A: {x}\n", {{"A", "{x}", true}}, ""},
      {"continued value", "A: one \\\n two\nB: 2\n", {{"A", "one \n two", true}, {"B", "2", true}}, ""},
      {"continued twice", "A: 1\\\n2\\\n3\n", {{"A", "1\n2\n3", true}}, ""},
      {"continuation at end of input", "A: 1\\\n", {{"A", "1", true}}, ""},
      {"last value line without line end", "A: 1\nB: 2", {{"A", "1", true}, {"B", "2", true}}, ""},
      {"last block without line end", "B {\n x: 1\n}", {{"B", "x: 1\n", false}}, ""},
      {"comment in body becomes empty line", "B {\n  # c\n  x: 1\n}\n", {{"B", "\nx: 1\n", false}}, ""},
      {"comments after braces",
       "B { # open\n  x: 1\n} # close\nC: 3\n",
       {{"B", "x: 1\n", false}, {"C", "3", true}},
       ""},
      {"nested brace with comment", "B {\n  IN { # c\n  y: 1\n  }\n}\n", {{"B", "IN { # c\ny: 1\n}\n", false}}, ""},
      {"backslash continues a body line", "B {\n  x: a\\\n   y\n}\n", {{"B", "x: a\\\n   y\n", false}}, ""},
      // The lines after a continued one keep their blanks while they go on,
      // after a doubled backslash too.
      {"continued body line goes on",
       "B {\n  x: \\\\\n\\\\\n a\n  y: 1\n}\n",
       {{"B", "x: \\\\\n\\\\\n a\ny: 1\n", false}},
       ""},
      {"brace inside a line does not nest", "B {\n  x: {1}\n}\n", {{"B", "x: {1}\n", false}}, ""},
      {"empty block", "B {\n}\nC: 1\n", {{"B", "", false}, {"C", "1", true}}, ""},
      {"carriage returns",
       "A: 1\r\nB {\r\n x: 1\r\n}\r\nC: 3\r\n",
       {{"A", "1", true}, {"B", "x: 1\r\n", false}, {"C", "3", true}},
       ""},
      {"long closing line",
       "B {\n x: 1\n}" + std::string(100, ' ') + "# " + std::string(100, 'c') + "\nC: 2\n",
       {{"B", "x: 1\n", false}, {"C", "2", true}},
       ""},
      {"no colon or brace", "A: 1\nx % y\n", {{"A", "1", true}}, "No ':' or '{' following tag 'x % y'."},
      {"text after opening brace", "B { x\n", {}, "Invalid characters trailing '{' for 'B'."},
      {"text after closing brace", "B {\n  x: 1\n} y\n", {}, "Invalid character ('y') trailing '}' for 'B'."},
      {"unclosed block", "B {\n  x: 1\n", {}, "Hit end of file without reading '}' for tag B"},
      {"unclosed nested block", "B {\n IN {\n  x: 1\n }\n", {}, "Hit end of file without reading '}' for tag B"},
      {"brace line at end of input", "B {", {}, "Hit end of file without reading '}' for tag B"},
      // A string would cut the text at a NUL character.
      {"NUL in a value line", std::string("A: 1\nB: x\0y\n", 12), {{"A", "1", true}}, "Tagged text holds a NUL character."},
      {"NUL in a continued line", std::string("A: x\\\n\0\n", 9), {}, "Tagged text holds a NUL character."},
      {"NUL in a block", std::string("B {\n x: \0\n}\n", 13), {}, "Tagged text holds a NUL character."},
      // Messages quote at most 200 characters of the file.
      {"long line without colon or brace", std::string(50000, 'x') + "\n", {},
       "No ':' or '{' following tag '" + std::string(200, 'x') + "...'."},
      {"long unclosed tag", std::string(300, 'B') + " {\n", {},
       "Hit end of file without reading '}' for tag " + std::string(200, 'B') + "..."},
      {"long tag with trailing text", std::string(201, 'B') + " { x\n", {},
       "Invalid characters trailing '{' for '" + std::string(200, 'B') + "...'."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string messages;
    EXPECT_EQ(readItems(row.input, &messages), row.items);
    EXPECT_EQ(messages, row.messages);
  }
}

TEST(KtTaggedText, LargeBodyKeepsStreamPosition) {
  std::string body;
  for (int i = 0; i < 500; ++i) body += "key" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
  auto items = readItems("BIG {\n" + body + "}\nAFTER: yes\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, body);
  EXPECT_GT(items[0].value.size(), 3 * 1024u);
  EXPECT_EQ(items[1], (Item{"AFTER", "yes", true}));
}

TEST(KtTaggedText, LinesPastTheLimitAreRefusedWithoutReadingOn) {
  // A line, in a value (with its continuations) or in a block body, may hold
  // 16 MB; a longer one is refused where the limit is passed, the rest of the
  // input left unread.
  const size_t limit = size_t(1) << 24;
  const std::string tooLong = "A line of tagged text is longer than 16777216 characters.";
  // A value line may fill the limit together with its tag. "A: " plus limit - 3 characters is
  // exactly 16777216 and passes, and one more fails. A body line of limit characters passes, with
  // limit + 1 characters of value once its line end is counted.
  struct Row {
    const char* name;
    std::string input;
    size_t valueLength;  // 0: refused
    std::string messages;
  } rows[] = {
      {"value line at the limit", "A: " + std::string(limit - 3, 'x') + "\r\n", limit - 3, ""},
      {"value line past it", "A: " + std::string(limit - 2, 'x') + "\n", 0, tooLong},
      {"continued value past it", "A: x\\\n" + std::string(limit - 2, 'x') + "\n", 0, tooLong},
      {"body line at the limit", "B {\n" + std::string(limit, 'x') + "\n}\n", limit + 1, ""},
      {"body line past it", "B {\n" + std::string(limit + 1, 'x') + "\n}\n", 0,
       "A line of 'B' is longer than 16777216 characters."},
      {"continued body line past it", "B {\nx\\\n" + std::string(limit + 1, 'x') + "\n}\n", 0,
       "A line of 'B' is longer than 16777216 characters."},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The tail doubles the input, so reading past the refusal would move the stream far beyond the
    // bound checked below.
    row.input += std::string(2 * limit, 'y');  // never reached
    std::istringstream in(row.input);
    KtStr tag, value;
    EXPECT_EQ(KtReadTaggedBlock(in, tag, value), row.valueLength > 0);
    EXPECT_EQ(takeMessages(), row.messages);
    if (row.valueLength > 0) {
      EXPECT_EQ(size_t(value.length()), row.valueLength);
    }
    // clear() is needed because tellg returns -1 on a stream in a failed state. The position must
    // then stay within 16 characters past the limit.
    in.clear();
    EXPECT_LT(size_t(in.tellg()), limit + 16);
  }
}

// An unclosed block leaves the caller's value as it was, not partly read.
TEST(KtTaggedText, FailureLeavesValueUnchanged) {
  std::istringstream in("B {\n x: 1\n");
  KtStr tag, value("old");
  EXPECT_FALSE(KtReadTaggedBlock(in, tag, value));
  EXPECT_EQ(value, "old");
  takeMessages();
}

// A stream that has already failed yields no items and ends at end of input. A bad stream also
// posts an input error.
TEST(KtTaggedText, FailedStreamEndsTheLoop) {
  std::istringstream failed("A: 1\n");
  failed.setstate(std::ios::failbit);
  EXPECT_TRUE(readItems(failed).empty());
  EXPECT_TRUE(failed.eof());

  std::istringstream broken("A: 1\n");
  broken.setstate(std::ios::badbit);
  std::string messages;
  EXPECT_TRUE(readItems(broken, &messages).empty());
  EXPECT_EQ(messages, "Unable to read tagged text: input error.");
}

// The quoted parsers skip a leading blank, undo the backslash escapes and leave the text after the
// closing quote.
TEST(KtTaggedText, QuotedAndExpect) {
  KtStr text(" \"a\\\"b\\\\c\" rest");
  KtStr out;
  ASSERT_TRUE(KtParseDoubleQuoted(text, out));
  EXPECT_EQ(out, "a\"b\\c");
  EXPECT_EQ(text, " rest");
  text = "'it\\'s' x";
  ASSERT_TRUE(KtParseSingleQuoted(text, out));
  EXPECT_EQ(out, "it's");

  struct Row {
    const char* input;
    const char* messages;
  } rows[] = {
      {"\"abc", "No closing '\"' found."},
      {"abc\"", "'\"' expected."},
      {"\"ab\\\"", "No closing '\"' found."},
  };
  // A quote escaped by a backslash never closes the string, even at the end of the text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    KtStr t(row.input);
    EXPECT_FALSE(KtParseDoubleQuoted(t, out));
    EXPECT_EQ(takeMessages(), row.messages);
  }

  text = "  ( x";
  // KtExpect skips blanks before the token and removes it, leaving the blank after it.
  EXPECT_TRUE(KtExpect(text, "("));
  EXPECT_EQ(text, " x");
  EXPECT_FALSE(KtExpect(text, ")"));
  EXPECT_EQ(takeMessages(), "')' expected.");

  text = " abc=d";
  // KtExpectChar hands back all text before the character, its leading blank included, and leaves
  // the text starting at that character.
  ASSERT_TRUE(KtExpectChar(text, '=', out));
  EXPECT_EQ(out, " abc");
  EXPECT_EQ(text, "=d");
  EXPECT_FALSE(KtExpectChar(text, ';', out));
  EXPECT_EQ(takeMessages(), "';' expected.");
}

// A row with a null rest must fail with its message, and any other row must succeed and leave
// rest. The unsigned parsers follow C prefixes, so " 017" reads as octal 15, while the signed
// parser reads "017" as 17. Out-of-range values, infinity and float overflow such as -1e39 are
// refused.
TEST(KtTaggedText, NumbersTable) {
  struct Row {
    const char* input;
    char kind;  // u unsigned long, U unsigned, l long, i int, f float, d double
    double value;
    const char* rest;
    const char* messages;
  } rows[] = {
      {"0x1F", 'u', 31, "", ""},
      {" 017 x", 'u', 15, " x", ""},
      {"4294967295", 'U', 4294967295.0, "", ""},
      {"4294967296", 'U', 0, nullptr, "Invalid integer value."},
      {"-1", 'U', 0, nullptr, "Invalid integer value."},
      {"x", 'u', 0, nullptr, "Invalid integer value."},
      {"-12 rest", 'i', -12, " rest", ""},
      {"017", 'l', 17, "", ""},
      {"99999999999", 'i', 0, nullptr, "Invalid integer value."},
      {"99999999999999999999", 'l', 0, nullptr, "Invalid integer value."},
      {" 1.5e2x", 'd', 150, "x", ""},
      {"  ", 'd', 0, nullptr, "No value given."},
      {"abc", 'd', 0, nullptr, "Invalid floating point value."},
      {"inf", 'd', 0, nullptr, "Invalid floating point value."},
      {".", 'd', 0, nullptr, "Invalid floating point value."},
      {"1e400", 'd', 0, nullptr, "Invalid floating point value."},
      {"-1e39", 'f', 0, nullptr, "Invalid floating point value."},
      {"3e38", 'f', 3e38, "", ""},
      // The shortest text of FLT_MAX, a little above it; half a step further is out.
      {"3.4028235e38", 'f', 3.4028234663852886e38, "", ""},
      {"3.40282357e38", 'f', 0, nullptr, "Invalid floating point value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    KtStr text(row.input);
    bool ok = false;
    double got = 0;
    switch (row.kind) {
      case 'u': {
        unsigned long v = 0;
        ok = KtParseULong(text, v);
        got = double(v);
        break;
      }
      case 'U': {
        unsigned v = 0;
        ok = KtParseUnsigned(text, v);
        got = v;
        break;
      }
      case 'l': {
        long v = 0;
        ok = KtParseLong(text, v);
        got = double(v);
        break;
      }
      case 'i': {
        int v = 0;
        ok = KtParseInt(text, v);
        got = v;
        break;
      }
      case 'f': {
        float v = 0;
        ok = KtParseFloat(text, v);
        got = double(v);
        if (ok) {
          // Floats are compared as floats because the row's double need not be exact in a float.
          // The double check below skips them for the same reason.
          EXPECT_EQ(v, float(row.value));
        }
        break;
      }
      default:
        // The last argument asks for a message on failure. The call after the loop passes false
        // and expects no message.
        ok = KtParseDouble(text, got, true);
    }
    EXPECT_EQ(ok, row.rest != nullptr);
    EXPECT_EQ(takeMessages(), row.messages);
    if (ok) {
      if (row.kind != 'f') {
        EXPECT_DOUBLE_EQ(got, row.value);
      }
      // Each parser consumes what it read from the front of text.
      EXPECT_EQ(text, row.rest);
    }
  }
  KtStr text("abc");
  double d;
  EXPECT_FALSE(KtParseDouble(text, d, false));
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

// Three floats are read across blanks. On failure the array keeps its values, and the message
// names the failing component before the cause.
TEST(KtTaggedText, XYZ) {
  KtStr text(" 1 2.5 -3\n4 5 6 ");
  float v[3] = {0, 0, 0};
  ASSERT_TRUE(KtParseXYZ(text, v));
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v[2], -3.0f);

  text = "7 8 x";
  EXPECT_FALSE(KtParseXYZ(text, v));
  EXPECT_EQ(takeMessages(), "Invalid Z component | Invalid floating point value.");
  EXPECT_EQ(v[0], 1.0f);  // untouched

  // The list gets a new float[3] per triple, owned by the caller and freed with delete[]. A
  // failing triple still leaves the complete ones before it in the list, three in all here.
  KtDoubleLinkedList list;
  text = "1 2 3\n4 5 6\n";
  ASSERT_TRUE(KtParseXYZList(text, list));
  ASSERT_EQ(list.count(), 2u);
  float* second = static_cast<float*>(list[1]);
  EXPECT_EQ(second[2], 6.0f);

  text = "7 8 9 1";
  EXPECT_FALSE(KtParseXYZList(text, list));
  EXPECT_EQ(takeMessages(), "Invalid Y component | No value given.");
  EXPECT_EQ(list.count(), 3u);
  while (!list.isEmpty()) delete[] static_cast<float*>(list.removeAt(0));
}

// KtParseBool accepts "yes" and "Off" and stops before a following comma.
TEST(KtTaggedText, WordsTable) {
  KtStr text(" yes, no");
  bool b = false;
  ASSERT_TRUE(KtParseBool(text, b));
  EXPECT_TRUE(b);
  EXPECT_EQ(text, ", no");
  text = "Off";
  ASSERT_TRUE(KtParseBool(text, b));
  EXPECT_FALSE(b);
  text = "maybe";
  EXPECT_FALSE(KtParseBool(text, b));
  EXPECT_EQ(takeMessages(), "Invalid boolean value.");

  struct Rate {
    const char* input;
    unsigned code;
    const char* rest;
  } rates[] = {{"23.976", 0, ""}, {"24 x", 1, " x"},  {"25", 2, ""},
               {"29.97", 3, ""},  {"29.97df", 4, ""}, {" 30", 5, ""}};
  // The six rates map to codes 0 through 5 in the order listed, and blanks before a rate are
  // skipped.
  for (const Rate& r : rates) {
    SCOPED_TRACE(r.input);
    KtStr t(r.input);
    unsigned code = 99;
    ASSERT_TRUE(KtParseTimecodeRate(t, code));
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(t, r.rest);
  }
  text = "31";
  unsigned code;
  EXPECT_FALSE(KtParseTimecodeRate(text, code));
  EXPECT_EQ(takeMessages(), "Unsupported timecode rate.");

  KtStr id;
  text = " _a1 b";
  // An identifier starts with a letter or underscore and goes on through letters and digits, so
  // "_a1 b" gives 3 characters.
  EXPECT_EQ(KtIdentifierLength(KtStr("_a1 b")), 3);
  ASSERT_TRUE(KtParseIdentifier(id, text));
  EXPECT_EQ(id, "_a1");
  EXPECT_EQ(text, " b");
  text = "  ";
  EXPECT_FALSE(KtParseIdentifier(id, text));
  // Blank input fails and leaves the identifier null.
  EXPECT_TRUE(id.isNull());
  text = "1a";
  EXPECT_FALSE(KtParseIdentifier(id, text));
  EXPECT_EQ(takeMessages(), "Invalid identifier. | Expecting identifier.");

  KtStr tok;
  // KtParseToken takes the text up to the separator. After the last token the text becomes null,
  // and a further call fails with an empty token.
  text = "a,b";
  ASSERT_TRUE(KtParseToken(text, ",", tok));
  EXPECT_EQ(tok, "a");
  ASSERT_TRUE(KtParseToken(text, ",", tok));
  EXPECT_EQ(tok, "b");
  EXPECT_TRUE(text.isNull());
  EXPECT_FALSE(KtParseToken(text, ",", tok));
  EXPECT_EQ(tok, "");
  EXPECT_EQ(takeMessages(), "Expecting token.");

  struct Option {
    KtStr word;
    bool option;
  } options[] = {{"-x", true}, {"-", true}, {"-1", false},   {"-1.5e3", false},
                 {"x", false}, {"", false}, {KtStr(), false}};
  // A word starting with '-' is an option unless it reads as a number. "-" alone counts as an
  // option, while an empty or null word does not.
  for (const Option& o : options)
    EXPECT_EQ(KtIsOptionWord(o.word), o.option) << (o.word.isNull() ? "null" : o.word.chars());
}

// With the second flag set, '#' comment lines are skipped along with their line ends. With the
// third flag set, skipping stops at a line end. KtSkipLine removes text through the next line end,
// or all of it when there is none.
TEST(KtTaggedText, SkipLineAndBlanks) {
  KtStr text("  # c\n  # d\n x y\n");
  KtSkipBlanks(text, true, false);
  EXPECT_EQ(text, "x y\n");
  text = "  \n x";
  KtSkipBlanks(text, false, true);
  EXPECT_EQ(text, "\n x");
  text = " # c\n\n";
  KtSkipBlanks(text, true, true);
  EXPECT_EQ(text, "\n");
  KtSkipLine(text);
  EXPECT_EQ(text, "");
  text = "no line end";
  KtSkipLine(text);
  EXPECT_EQ(text, "");
}

}  // namespace ZTCL_TEST_FILE_ID

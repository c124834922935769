#include "shell/TclCommandBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Appends the line and checks the buffer's answer against Tcl's over the whole
// text. Counts in *wasted the times Tcl was asked and said incomplete: the
// scan could not tell.
void appendAndCompare(TclCommandBuffer& buffer, const std::string& line, int* wasted) {
  buffer.appendLine(line.data(), line.size());
  int before = buffer.tclChecks();
  bool complete = buffer.complete();
  ASSERT_EQ(complete, TclInterp::commandComplete(buffer.text().c_str())) << "text: [" << buffer.text() << "]";
  if (!complete && buffer.tclChecks() > before) ++*wasted;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// Feeds each text line by line and compares every answer with Tcl's; after
// a complete answer the buffer is emptied as the prompt does, or (every other
// text) kept growing. Answers the count of wasted checks.
int compareTexts(const std::vector<std::string>& texts) {
  int wasted = 0;
  for (size_t t = 0; t < texts.size(); ++t) {
    TclCommandBuffer buffer;
    for (const std::string& line : splitLines(texts[t])) {
      appendAndCompare(buffer, line, &wasted);
      if (testing::Test::HasFatalFailure()) return wasted;
      if (t % 2 == 0 && buffer.complete()) buffer.clear();
    }
  }
  return wasted;
}

// Random texts of up to 40 bytes over the alphabet.
std::vector<std::string> randomTexts(const std::string& alphabet, int texts, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::vector<std::string> all;
  for (int t = 0; t < texts; ++t) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    all.push_back(text);
  }
  return all;
}

// Texts of `pieces` pieces, most of them openers, so that the nesting grows
// deep: bracketed scripts, quoted words, array indices and braces, with
// dollar signs before non-ASCII bytes among them. A piece opens at most two
// levels, which keeps Tcl's own parser within its stack.
std::vector<std::string> deepTexts(int texts, int pieces, unsigned seed) {
  static const char* const opens[] = {"[", "[list ", "\"[", "$a(", "$a([", "$\xc3\xa9(", "{", "\\"};
  static const char* const closes[] = {"]", ")", "\"", "}", "])", "]\"", "} "};
  static const char* const others[] = {"x", " ", "\n", ";", "$\xc5\x81", "#", "$a", "\xe9", "$", "${a}"};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<size_t> open(0, std::size(opens) - 1), close(0, std::size(closes) - 1),
      other(0, std::size(others) - 1);
  std::vector<std::string> all;
  for (int t = 0; t < texts; ++t) {
    std::string text;
    for (int n = 0; n < pieces; ++n) {
      int k = kind(random);
      text += k < 60 ? opens[open(random)] : k < 80 ? closes[close(random)] : others[other(random)];
    }
    all.push_back(text);
  }
  return all;
}

// Byte sequences to follow a dollar sign: every byte from 128 up, every such
// byte before a continuation byte, three- and four-byte characters, and
// characters whose low byte is a letter or an underscore (U+0141, U+4E5F,
// U+10041) or that a lone byte stands for in cp1252 (0x9A, 0x9F).
std::vector<std::string> nonAsciiSequences() {
  std::vector<std::string> all;
  for (int a = 0x80; a < 0x100; ++a) {
    all.push_back(std::string(1, char(a)));
    for (int b = 0x80; b < 0xc0; ++b) all.push_back(std::string{char(a), char(b)});
  }
  for (int a = 0xe0; a < 0xf0; ++a)
    for (int b = 0x80; b < 0xc0; ++b)
      for (int c : {0x80, 0x81, 0x9f, 0xbf}) all.push_back(std::string{char(a), char(b), char(c)});
  for (int a = 0xf0; a < 0xf8; ++a)
    for (int b : {0x80, 0x90, 0xbf})
      for (int c : {0x80, 0x81, 0xbf}) all.push_back(std::string{char(a), char(b), char(c), char(0x81)});
  for (const char* s : {"\xc5\x81", "\xc3\xa9", "\xe4\xb9\x9f", "\xf0\x90\x81\x81", "\xe2\x82\xac", "\x9a", "\x9f"})
    all.push_back(s);
  return all;
}

}  // namespace

// Tricky texts, line by line: the buffer agrees with Tcl after every line, and
// asks Tcl only where the text may be complete.
TEST(TclCommandBuffer, AgreesWithTclOnTrickyTexts) {
  const char* const texts[] = {
      "set x {a\nb}",
      "set x {a {b} \\}\n}\n}",
      "set x \"a\nb\\\"\nc\"",
      "puts [list a\n[list b\n]\n]",
      "puts a \\\n  b \\\n\n",
      "puts a\\\nb",
      "puts {a}\\\nb",
      "# comment \\\n still comment {\nputs a",
      "# comment \\\\\nputs a",
      "\\\n",
      " \\\n",
      "puts a;\\\n#c",
      "set x {a}b {\n",
      "set x \"a\"b {\n",
      "\"a\"]",
      "[\"a\"]",
      "puts [# comment ]\n]",
      "puts [a;# c\n]",
      "puts {*}{a\nb}",
      "puts {*}\"a\nb\"",
      "puts {*}[list a\nb]",
      "puts {*}{*}{a\n}",
      "puts {*}\\\na",
      "puts {*}\\{a\n",
      "puts [list {*}]\n",
      "puts {\\\n}",
      "set a(\n",
      "puts $a(b\nc)",
      "puts $(\n)",
      "puts $::(\n)",
      "puts $a:::b(\n)",
      "puts $a:b(\n",
      "puts $:(\n",
      "puts ${a[}\n",
      "puts ${a\nb}",
      "puts \"${a\"}\"",
      "puts $a([list\n])",
      "puts \"$a(\"\n)\"",
      "puts \"[set a \"\n\"]\"",
      "puts a]",
      "puts \\[a",
      "puts \"\\[a",
      "puts {\\{}",
      ";;#c {\n",
      "\t\v\f\rputs {\r\n}",
      "puts {a}\t{b\n}",
      "puts a\\ b {\n}",
      "if {1} {\n  puts [string repeat \"a\" 3]\n} else {\n  # not ]\n}",
      "proc p {} {\n  return \"x\n}\n",
      // A dollar sign before a non-ASCII byte, in each kind of word.
      "set x \"$\xc3\xa9\nexit 7\n\"",
      "puts \"Preis: $\xe2\x82\xac\n\"",
      "puts $\xc3\xa9(\n)",
      "puts $a\xc3\xa9(\n)",
      "puts $\xc5\x81(\n)",
      "puts \"$a\xc5\x81(\"\n)\"",
      "puts $a(b$\xc3\xa9(c)\n)",
      "puts $a(\xc3\xa9$a\xe4\xb9\x9f(\n))",
      "puts $::\xc3\xa9(\n)",
      "puts [list \"$\xf0\x90\x81\x81(\"\n]",
  };
  int wasted = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TclCommandBuffer buffer;
    for (const std::string& line : splitLines(text)) {
      appendAndCompare(buffer, line, &wasted);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(wasted, 0);
}

TEST(TclCommandBuffer, AgreesWithTclOnRandomTexts) {
  EXPECT_EQ(compareTexts(randomTexts("{}[]\"\\;# \na", 40000, 71)), 0);
  // Variable names, array indices and braced names.
  EXPECT_EQ(compareTexts(randomTexts("{}[]\"\\;# \na$():", 40000, 72)), 0);
  // Bytes from 128 up after dollar signs and in names.
  EXPECT_EQ(compareTexts(randomTexts(std::string("{}[]\"\\; \na$(:)\xc3\xa9\xc5\x81\x9f\xe4"), 40000, 73)), 0);
}

// Tcl ends a variable name at any byte from 128 up: after a dollar sign, in
// a bare word, a quoted word and an array index, each sequence either starts
// an array index with the `(` after it or does not, and the buffer says so
// as Tcl does, whole or refused.
TEST(TclCommandBuffer, FollowsTclOnEveryByteAfterADollarSign) {
  const char* const shapes[][2] = {
      {"puts $%s(", ")"}, {"puts $a%s(", ")"}, {"puts \"$a%s(\"", ")\""}, {"puts $b(x$a%s()", ")"},
  };
  int wasted = 0;
  for (const std::string& bytes : nonAsciiSequences()) {
    for (const auto& shape : shapes) {
      std::string first = shape[0];
      first.replace(first.find("%s"), 2, bytes);
      SCOPED_TRACE(first);
      TclCommandBuffer buffer;
      TclCommandBuffer refused(0);
      std::string whole;
      for (const std::string& line : {first, std::string(shape[1])}) {
        appendAndCompare(buffer, line, &wasted);
        if (HasFatalFailure()) return;
        refused.appendLine(line.data(), line.size());
        whole += line + "\n";
        ASSERT_EQ(refused.complete(), TclInterp::commandComplete(whole.c_str()));
      }
    }
  }
  EXPECT_EQ(wasted, 0);
}

// Nesting of any depth is followed; a command is refused once it is nested
// deeper than the nesting limit, and still ends where Tcl says.
TEST(TclCommandBuffer, FollowsNestingOfAnyDepth) {
  std::string deep = "puts " + std::string(5000, '[') + "\n" + std::string(5000, ']');
  std::string mixed = "set x ";
  for (int i = 0; i < 3000; ++i) mixed += "\"[list $a(\xc3\xa9$\xc3\xa9(";
  mixed += "\nexit 7\n";
  for (int i = 0; i < 3000; ++i) mixed += "))]\"";
  std::vector<std::string> texts = deepTexts(60, 6000, 75);
  texts.push_back(deep);
  texts.push_back(mixed);
  EXPECT_EQ(compareTexts(texts), 0);

  for (const std::string& text : texts) {
    for (size_t nesting : {size_t(50), size_t(TclInterp::kMaxCommandNesting)}) {
      TclCommandBuffer buffer(size_t(TclInterp::kMaxCommandLength), nesting);
      std::string whole;
      for (const std::string& line : splitLines(text)) {
        buffer.appendLine(line.data(), line.size());
        whole += line + "\n";
        ASSERT_EQ(buffer.complete(), TclInterp::commandComplete(whole.c_str())) << nesting;
        if (buffer.complete()) {
          buffer.clear();
          whole.clear();
        }
      }
    }
  }
}

// A command open over thousands of lines is collected with one question to
// Tcl, at its last line; so is each form of a line that continues a command.
TEST(TclCommandBuffer, AsksTclOnceWhereTheCommandMayEnd) {
  const std::string kilobyte(1023, 'x');
  std::string deep = "set y [string length ";
  for (int i = 0; i < 5000; ++i) deep += "[list ";
  struct Row {
    std::string first;
    std::string middle;
    std::string last;
  } rows[] = {
      {"set y {", kilobyte, "}"},
      {"set y \"", kilobyte, "\""},
      {"set y [list", kilobyte, "]"},
      {"puts a \\", kilobyte + " \\", "b"},
      {"# note \\", kilobyte + " \\", "end"},
      {"set y {", "{" + kilobyte + "}", "}"},
      {"puts $a(", kilobyte, ")"},
      {"set y \"$\xc3\xa9", kilobyte, "\""},
      {"puts $a($\xc3\xa9", kilobyte, ")"},
      {deep, "# " + kilobyte, std::string(5001, ']')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first.substr(0, 40));
    TclCommandBuffer buffer;
    buffer.appendLine(row.first.data(), row.first.size());
    for (int i = 0; i < 2000; ++i) buffer.appendLine(row.middle.data(), row.middle.size());
    EXPECT_FALSE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 0);
    buffer.appendLine(row.last.data(), row.last.size());
    EXPECT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 1);
    EXPECT_GT(buffer.text().size(), 2000 * kilobyte.size());
  }
}

// A command holding a NUL byte is refused whole, through its last line, never
// cut at the NUL; take hands the text over and starts afresh, also after a
// syntax error, a dollar sign before a non-ASCII byte or a refusal.
TEST(TclCommandBuffer, TextAndReset) {
  TclCommandBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(buffer.complete());
  buffer.appendLine("set a {\0b", 9);
  EXPECT_STREQ(buffer.refusal(), TclInterp::kCommandHoldsNul);
  EXPECT_TRUE(buffer.text().empty());
  EXPECT_FALSE(buffer.complete());
  buffer.appendLine("x}", 2);
  EXPECT_TRUE(buffer.complete());
  buffer.clear();
  buffer.appendLine("set a b\0; set c d", 17);
  EXPECT_TRUE(buffer.complete());
  EXPECT_STREQ(buffer.refusal(), TclInterp::kCommandHoldsNul);
  buffer.clear();
  buffer.appendLine("set a {", 7);
  buffer.appendLine("x}", 2);
  EXPECT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.tclChecks(), 1);
  EXPECT_EQ(buffer.take(), "set a {\nx}\n");
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.tclChecks(), 0);

  const std::string deep(TclInterp::kMaxCommandNesting + 1, '[');
  for (const std::string& line : {std::string("puts {a}b {"), std::string("puts $\xc3\xa9("), deep}) {
    buffer.appendLine(line.data(), line.size());
    buffer.complete();
    buffer.clear();
    EXPECT_FALSE(buffer.refused());
    buffer.appendLine("set b {", 7);
    EXPECT_FALSE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 0) << line.substr(0, 20);
    EXPECT_EQ(buffer.text(), "set b {\n");
    buffer.clear();
  }
}

// A refused command is scanned through its end without its text: fed in
// pieces of any size, it ends exactly where Tcl calls the whole text complete.
TEST(TclCommandBuffer, RefusedCommandEndsWhereTclSays) {
  std::mt19937 random(74);
  std::uniform_int_distribution<size_t> cut(0, 6);
  std::vector<std::vector<std::string>> sets = {
      randomTexts("{}[]\"\\;# \na$():", 20000, 76),
      randomTexts(std::string("{}[\"\\ \na$(\0", 11), 20000, 77),
      randomTexts(std::string("{}[]\"\\; \na$(:)\xc3\xa9\xc5\x81\x9f"), 20000, 78),
      deepTexts(20, 6000, 79),
  };
  for (const std::vector<std::string>& texts : sets) {
    for (const std::string& text : texts) {
      TclCommandBuffer buffer(0);  // every line with a byte passes the limit
      std::string whole;           // what Tcl would have been given, a NUL as another plain byte
      for (const std::string& line : splitLines(text)) {
        for (size_t at = 0, n; at < line.size(); at += n) {
          n = std::min(cut(random), line.size() - at);
          buffer.appendPart(line.data() + at, n);
        }
        buffer.endLine();
        std::string plain = line;
        std::replace(plain.begin(), plain.end(), '\0', '\x01');
        whole += plain + "\n";
        ASSERT_EQ(buffer.refused(), whole != "\n") << "text: [" << text << "]";
        ASSERT_TRUE(!buffer.refused() || buffer.text().empty());
        ASSERT_FALSE(buffer.empty());
        ASSERT_EQ(buffer.complete(), TclInterp::commandComplete(whole.c_str())) << "text: [" << whole << "]";
        if (buffer.complete()) {
          buffer.clear();
          whole.clear();
        }
      }
    }
  }
}

// The limits: the length counts the text without its last line end; the
// nesting counts the scripts in brackets and the array indices open at once,
// and a command at either limit is whole. A refused command tells why.
TEST(TclCommandBuffer, RefusedCommandLimits) {
  TclCommandBuffer buffer(10, 3);
  buffer.appendLine("0123456789", 10);
  EXPECT_FALSE(buffer.refused());
  EXPECT_EQ(buffer.take(), "0123456789\n");
  buffer.appendLine("set v {", 7);
  buffer.appendLine("ab", 2);
  EXPECT_EQ(buffer.text().size(), 11u);
  EXPECT_FALSE(buffer.refused());
  buffer.appendLine("", 0);  // the text is now 11 bytes without its line end
  EXPECT_TRUE(buffer.refused());
  EXPECT_STREQ(buffer.refusal(), TclInterp::kCommandTooLong);
  EXPECT_TRUE(buffer.text().empty());
  EXPECT_FALSE(buffer.empty());
  EXPECT_FALSE(buffer.complete());
  buffer.appendLine("}", 1);
  EXPECT_TRUE(buffer.complete());
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(buffer.refused());
  EXPECT_EQ(buffer.refusal(), nullptr);
  buffer.appendLine("set v {", 7);
  EXPECT_FALSE(buffer.complete());
  EXPECT_EQ(buffer.text(), "set v {\n");

  TclCommandBuffer nested(100, 3);
  nested.appendLine("[$a([x", 6);  // three levels
  EXPECT_FALSE(nested.refused());
  nested.appendLine("[y", 2);  // four
  EXPECT_TRUE(nested.refused());
  EXPECT_STREQ(nested.refusal(), "Command nested more than 3 levels deep refused.");
  EXPECT_TRUE(nested.text().empty());
  EXPECT_FALSE(nested.complete());
  nested.appendLine("]])]", 4);
  EXPECT_TRUE(nested.complete());
}

// Nesting deeper than the scan follows (2^27 frames, which no command within
// the limits comes near) takes the rest of the input until the buffer is
// emptied.
TEST(TclCommandBuffer, RefusedBeyondTheDeepestNestingFollowed) {
  TclCommandBuffer buffer;
  const std::string brackets(1 << 20, '[');
  for (int i = 0; i < 65; ++i) buffer.appendPart(brackets.data(), brackets.size());
  buffer.endLine();
  EXPECT_EQ(buffer.refusal(), TclInterp::commandTooDeep(TclInterp::kMaxCommandNesting));
  EXPECT_FALSE(buffer.complete());
  const std::string closing(1 << 20, ']');
  for (int i = 0; i < 70; ++i) buffer.appendPart(closing.data(), closing.size());
  buffer.endLine();
  EXPECT_FALSE(buffer.complete());
  buffer.clear();
  buffer.appendLine("set a b", 7);
  EXPECT_TRUE(buffer.complete());
}

}  // namespace ZTCL_TEST_FILE_ID

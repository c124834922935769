#include "shell/TclCommandBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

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

// Random texts over the alphabet, cut into lines at their line ends, fed line
// by line; after a complete answer the buffer is emptied as the prompt does,
// or (every other text) kept growing. Answers the count of wasted checks.
int compareRandomTexts(const std::string& alphabet, int texts, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  int wasted = 0;
  for (int t = 0; t < texts; ++t) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    TclCommandBuffer buffer;
    for (const std::string& line : splitLines(text)) {
      appendAndCompare(buffer, line, &wasted);
      if (testing::Test::HasFatalFailure()) return wasted;
      if (t % 2 == 0 && buffer.complete()) buffer.clear();
    }
  }
  return wasted;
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
  EXPECT_EQ(compareRandomTexts("{}[]\"\\;# \na", 40000, 71), 0);
  // Variable names, array indices and braced names.
  EXPECT_EQ(compareRandomTexts("{}[]\"\\;# \na$():", 40000, 72), 0);
}

// A byte from 128 up after a variable name (whether it continues the name
// depends on the Tcl release) or nesting deeper than the scan follows: Tcl
// decides, and the answers still agree.
TEST(TclCommandBuffer, LeavesToTclWhatItCannotFollow) {
  int wasted = 0;
  const std::string deep = "puts " + std::string(5000, '[') + "\n" + std::string(5000, ']');
  for (const std::string& text : {std::string("puts $a\xc3\xa9(\nb\n)\n"), std::string("puts $\xc5\x81(\n)"), deep}) {
    TclCommandBuffer buffer;
    for (const std::string& line : splitLines(text)) {
      appendAndCompare(buffer, line, &wasted);
      if (HasFatalFailure()) return;
    }
  }
  compareRandomTexts("{}[]\"\\; \na$(\xc3\xa9", 5000, 73);
}

// A command open over thousands of lines is collected with one question to
// Tcl, at its last line; so is each form of a line that continues a command.
TEST(TclCommandBuffer, AsksTclOnceWhereTheCommandMayEnd) {
  const std::string kilobyte(1023, 'x');
  struct Row {
    const char* first;
    std::string middle;
    const char* last;
  } rows[] = {
      {"set y {", kilobyte, "}"},
      {"set y \"", kilobyte, "\""},
      {"set y [list", kilobyte, "]"},
      {"puts a \\", kilobyte + " \\", "b"},
      {"# note \\", kilobyte + " \\", "end"},
      {"set y {", "{" + kilobyte + "}", "}"},
      {"puts $a(", kilobyte, ")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first);
    TclCommandBuffer buffer;
    buffer.appendLine(row.first, strlen(row.first));
    for (int i = 0; i < 2000; ++i) buffer.appendLine(row.middle.data(), row.middle.size());
    EXPECT_FALSE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 0);
    buffer.appendLine(row.last, strlen(row.last));
    EXPECT_TRUE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 1);
    EXPECT_GT(buffer.text().size(), 2000 * kilobyte.size());
  }
}

// Each line is read up to its first NUL byte; take hands the text over and
// starts afresh, also after a syntax error or a line the scan left to Tcl.
TEST(TclCommandBuffer, TextAndReset) {
  TclCommandBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(buffer.complete());
  buffer.appendLine("set a {\0b", 9);
  EXPECT_EQ(buffer.text(), "set a {\n");
  buffer.appendLine("x}", 2);
  EXPECT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "set a {\nx}\n");
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.tclChecks(), 0);

  for (const char* line : {"puts {a}b {", "puts $\xc3\xa9("}) {
    buffer.appendLine(line, strlen(line));
    buffer.complete();
    buffer.clear();
    buffer.appendLine("set b {", 7);
    EXPECT_FALSE(buffer.complete());
    EXPECT_EQ(buffer.tclChecks(), 0) << line;
    buffer.clear();
  }
}

// A refused command is scanned through its end without its text: fed in
// pieces of any size, it ends exactly where Tcl calls the whole text complete.
TEST(TclCommandBuffer, RefusedCommandEndsWhereTclSays) {
  std::mt19937 random(74);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<size_t> cut(0, 6);
  for (const std::string& alphabet : {std::string("{}[]\"\\;# \na$():"), std::string("{}[\"\\ \na$(\0", 11)}) {
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int t = 0; t < 20000; ++t) {
      std::string text;
      for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
      TclCommandBuffer buffer(0);  // every line with a byte passes the limit
      std::string whole;           // what Tcl would have been given
      for (const std::string& line : splitLines(text)) {
        for (size_t at = 0, n; at < line.size(); at += n) {
          n = std::min(cut(random), line.size() - at);
          buffer.appendPart(line.data() + at, n);
        }
        buffer.endLine();
        whole += line.substr(0, line.find('\0')) + "\n";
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

// Where the scan cannot follow, a refused command ends at the line end where
// it lost track. The limit counts the text without its last line end.
TEST(TclCommandBuffer, RefusedCommandLostAndLimit) {
  const std::string deep = "puts " + std::string(5000, '[');
  for (const std::string& line : {std::string("puts \"$a\xc3\xa9("), deep}) {
    TclCommandBuffer buffer(4);
    buffer.appendLine(line.data(), line.size());
    EXPECT_TRUE(buffer.refused());
    EXPECT_TRUE(buffer.complete());
  }

  TclCommandBuffer buffer(10);
  buffer.appendLine("0123456789", 10);
  EXPECT_FALSE(buffer.refused());
  EXPECT_EQ(buffer.take(), "0123456789\n");
  buffer.appendLine("set v {", 7);
  buffer.appendLine("ab", 2);
  EXPECT_EQ(buffer.text().size(), 11u);
  EXPECT_FALSE(buffer.refused());
  buffer.appendLine("", 0);  // the text is now 11 bytes without its line end
  EXPECT_TRUE(buffer.refused());
  EXPECT_TRUE(buffer.text().empty());
  EXPECT_FALSE(buffer.empty());
  EXPECT_FALSE(buffer.complete());
  buffer.appendLine("}", 1);
  EXPECT_TRUE(buffer.complete());
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(buffer.refused());
  buffer.appendLine("set v {", 7);
  EXPECT_FALSE(buffer.complete());
  EXPECT_EQ(buffer.text(), "set v {\n");
}

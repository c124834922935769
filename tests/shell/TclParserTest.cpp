/*
 * Tests the Tcl argument parser tree. A command parser holds child parsers that each take words,
 * and parseArguments returns 1 on success or 0 with the reason left in the interpreter's result.
 * Each test builds a small tree against one TclInterp and parses word lists through the local
 * parse helper. It then reads values from the leaves or compares the error text, which gains a
 * "for parameter ..." or "in list for parameter ..." suffix for each enclosing parser.
 */
#include "shell/TclParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The add_point tree: an int "point id" and an XYZ "position".
struct AddPoint {
  // command is declared before id and position, so it is constructed before they take its address.
  explicit AddPoint(TclInterp* in) : command(in, "add_point") {}
  TclCommandParser command;
  TclIntParser id{&command, "point id"};
  TclXYZParser position{&command, "position"};
};

// Passes the words as an argc/argv pair; for an empty list the count is zero and data() may be
// null.
int parse(TclParser& p, std::vector<const char*> words) { return p.parseArguments(int(words.size()), words.data()); }

}  // namespace

TEST(TclParser, AddPoint) {
  TclInterp in;
  AddPoint t(&in);
  // The position word is itself a Tcl list of three doubles, so ".5" reads as 0.5. On failure the
  // interpreter result is printed to help the diagnosis.
  ASSERT_EQ(parse(t.command, {"5", "1 -2.5 .5"}), 1) << in.result().chars();
  EXPECT_EQ(t.id.value(), 5);
  EXPECT_EQ(t.position.y(), -2.5);
  EXPECT_EQ(t.position.z(), 0.5);

  // Each row is a word list that must fail, with the exact interpreter result. Errors inside the
  // XYZ list name the component (x or z) and then the list parameter that holds it.
  struct Row {
    std::vector<const char*> words;
    const char* message;
  } rows[] = {
      {{"5"}, "No value specified for position"},
      {{}, "No value specified for point id"},
      {{"5", "abc 2 3"}, "Invalid double ('abc') for parameter x in list for parameter position"},
      {{"5", "1 2 3 4 5"}, "Extra parameters given (4 5) in list for parameter position"},
      {{"5", "1 2"}, "No value specified for z in list for parameter position"},
      {{"5", "{1 2"}, "unmatched open brace in list for parameter position"},
      {{"x", "1 2 3"}, "expected integer but got \"x\" for parameter point id"},
      {{"5", "1 2 3", "x", "y"}, "Extra parameters given ('x y')"},
  };
  // The same tree serves every row, so a failed parse must leave nothing that changes the next
  // one; failureCode is 1 for each rejected row.
  for (const Row& r : rows) {
    EXPECT_EQ(parse(t.command, r.words), 0) << r.message;
    EXPECT_EQ(in.result(), r.message);
    EXPECT_EQ(t.command.failureCode(), 1) << r.message;
  }
}

// Each word is parsed alone as the value. Accepted words include signs, leading or trailing dots,
// hex, binary, exponents, infinity and surrounding blanks. Trailing text, NaN, an empty word or a
// bare sign are rejected with one message pattern.
TEST(TclParser, Doubles) {
  TclInterp in;
  TclCommandParser command(&in, "d");
  TclDoubleParser d(&command, "value");
  struct Row {
    const char* word;
    bool ok;
    double value;
  } rows[] = {
      // Tcl's own numbers, whole words only.
      {"-1.5", true, -1.5}, {".5", true, 0.5},   {"-.5", true, -0.5}, {"+1", true, 1},     {" 1 ", true, 1},
      {"1.", true, 1},      {"0x10", true, 16},  {"0b1", true, 1},    {"1e3", true, 1000}, {"-Inf", true, -HUGE_VAL},
      {"3abc", false, 0},   {"1.2.3", false, 0}, {".", false, 0},     {"1e", false, 0},    {"9nan", false, 0},
      {"1,5", false, 0},    {"1_000", false, 0}, {"NaN", false, 0},   {"-a", false, 0},    {"a", false, 0},
      {"", false, 0},       {"-", false, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(parse(command, {r.word}), r.ok ? 1 : 0) << r.word;
    if (r.ok) {
      EXPECT_EQ(d.value(), r.value) << r.word;
    } else {
      // The message quotes the word exactly as given.
      EXPECT_EQ(in.result(), (std::string("Invalid double ('") + r.word + "') for parameter value").c_str());
    }
  }
}

// An options group takes "-name value" pairs in any order before the positional flag, and each
// option has its own value parser.
TEST(TclParser, OptionsInAnyOrder) {
  TclInterp in;
  TclCommandParser command(&in, "configure");
  TclOptionsParser options(&command, "options");
  TclOptionParser size(&options, "-size");
  TclIntParser sizeValue(&size, "size");
  TclOptionParser name(&options, "-name");
  TclStringParser nameValue(&name, "name");
  TclBoolParser flag(&command, "flag");

  EXPECT_EQ(parse(command, {"-name", "n", "-size", "3", "yes"}), 1) << in.result().chars();
  EXPECT_EQ(sizeValue.value(), 3);
  EXPECT_EQ(nameValue.value(), "n");
  EXPECT_EQ(flag.value(), 1);
  EXPECT_EQ(parse(command, {"no"}), 1);  // no options at all; found flags keep the last parse
  EXPECT_EQ(size.found(), 1);
  // A bad option value fails, and the error names the value parser and then the options group.
  EXPECT_EQ(parse(command, {"-size", "x", "no"}), 0);
  EXPECT_EQ(in.result(), "expected integer but got \"x\" for parameter size for parameter options");
  // The option at the end has no value; the error reported is that missing value, not the missing
  // flag.
  EXPECT_EQ(parse(command, {"-name"}), 0);
  EXPECT_EQ(in.result(), "No value specified for name for parameter options");
}

// Either child may take the word: "7" is an integer, while "1 2 3" is not and is read as a point.
// When both fail, their messages are joined with "and", and the or-parser's own name follows.
TEST(TclParser, Alternatives) {
  TclInterp in;
  TclCommandParser command(&in, "pick");
  TclOrParser choice(&command, "choice");
  TclIntParser count(&choice, "count");
  TclXYZParser point(&choice, "point");

  EXPECT_EQ(parse(command, {"7"}), 1);
  EXPECT_EQ(count.value(), 7);
  EXPECT_EQ(parse(command, {"1 2 3"}), 1);
  EXPECT_EQ(point.z(), 3);
  EXPECT_EQ(parse(command, {"abc"}), 0);
  EXPECT_EQ(in.result(),
            "expected integer but got \"abc\" for parameter count and Invalid double ('abc') for parameter x in list "
            "for parameter point for parameter choice");
}

// Parsers may be destroyed in any order. A destroyed child no longer takes a word, so "4" goes to
// second. Destroying the command before its child must not leave the child touching it.
TEST(TclParser, ChildrenAndGroupsDieInAnyOrder) {
  TclInterp in;
  auto command = std::make_unique<TclCommandParser>(&in, "c");
  auto first = std::make_unique<TclIntParser>(command.get(), "first");
  auto second = std::make_unique<TclIntParser>(command.get(), "second");
  first.reset();  // leaves the group
  EXPECT_EQ(parse(*command, {"4"}), 1);
  EXPECT_EQ(second->value(), 4);
  command.reset();  // the group goes before its child
  second.reset();
}

}  // namespace ZTCL_TEST_FILE_ID

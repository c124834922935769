/*
 * Tests the reading and writing of per-variable limit sets in two text layouts. The keyword layout
 * has a two-line header, VARIABLE blocks with optional weights and INCLUDE blocks. The column
 * layout has fixed-width mode, id and bound records. Reads are all-or-nothing on the set, while
 * readColumns keeps the records read before a failure. A merging load reads INCLUDE files in
 * place, placing their ids by offset or after the highest id so far, and reports cycles. Writers
 * refuse numbers, ids, crossed bounds and file names that the reader would not take back, and
 * errors stack as messages joined by " | ", newest first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "base/KtSStream.h"
#include "defs/KhSysVarLimits.h"

namespace ZTCL_TEST_FILE_ID {

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A valid file starts with this id line and then a version line.
const std::string kHeader = "Kem System Variable Limits File\nv2.00\n";

std::vector<int> idsOf(const KhSysVarLimits& set) {
  std::vector<int> ids;
  // Ids come out in list order, which the tests compare against.
  for (KtListReadCursor<KhSysVarLimit> c(&set.limits()); !c.atEnd(); c.next()) ids.push_back(c.item().id);
  return ids;
}

std::string keywordText(const KhSysVarLimits& set) {
  std::ostringstream out;
  // The check is made inside the helper, so a failed write also fails the calling test while its
  // partial text is still returned.
  EXPECT_TRUE(set.write(out));
  return out.str();
}

std::string columnText(const KhSysVarLimits& set) {
  std::ostringstream out;
  EXPECT_TRUE(set.writeColumns(out));
  return out.str();
}

bool readText(KhSysVarLimits& set, const std::string& text, bool merge = false) {
  std::istringstream in(text);
  return set.read(in, merge);
}

// The limit of the done example: id 3, lower -1 with weight 0.5, upper 2.
KhSysVarLimits example() {
  KhSysVarLimits set;
  set.setLower(3, -1);
  set.setLowerWeight(3, 0.5f);
  set.setUpper(3, 2);
  return set;
}

// The exact text write() gives for example(): whole values without decimals, the weight with four
// decimals, LOWER before UPPER.
const char* const kExampleBlock =
    "VARIABLE {\n"
    "  ID: 3\n"
    "  LOWER {\n"
    "    VALUE: -1\n"
    "    WEIGHT: 0.5000\n"
    "  }\n"
    "  UPPER {\n"
    "    VALUE: 2\n"
    "  }\n"
    "}\n";

int gPolls = 0;
int gCancelAt = 0;
// A poll asks for a cancel only when the count reaches gCancelAt. With gCancelAt 0 this never
// happens, because the first poll already makes the count 1.
bool countingHook(void*) { return ++gPolls == gCancelAt; }

// n column records with ids 1..n, lower bounds only.
std::string columnRecords(int n) {
  // The header line comes first; each record is a mode -1 line with its id, then a bound line of
  // 0.0000.
  std::string text = "            1               Field Number\n";
  for (int id = 1; id <= n; ++id) text += "             -1          " + std::to_string(id) + "\n   0.0000\n";
  return text;
}

}  // namespace

TEST(KhSysVarLimitsFile, WritesTheKeywordLayout) {
  EXPECT_EQ(keywordText(example()), kHeader + kExampleBlock);

  KhSysVarLimits set = example();
  // Id 9 carries only a weight, so neither the weight nor the id shows up in the expected text.
  set.setLowerWeight(9, 4);  // mode 0: no block
  set.setUpper(4, 1.5f);
  set.setUpperWeight(4, 0.25f);
  // The name with a space is written as it stands. Offset -1 writes no SYSTEM_VARIABLE_ID_OFFSET
  // line, while offset 5 writes one.
  set.addInclude("sub one.lim", -1);
  set.addInclude("/abs/two.lim", 5);
  EXPECT_EQ(keywordText(set), kHeader + kExampleBlock +
                                  "VARIABLE {\n  ID: 4\n  UPPER {\n    VALUE: 1.5\n    WEIGHT: 0.2500\n  }\n}\n"
                                  "INCLUDE {\n  FILE_NAME: sub one.lim\n}\n"
                                  "INCLUDE {\n  FILE_NAME: /abs/two.lim\n  SYSTEM_VARIABLE_ID_OFFSET: 5\n}\n");
}

TEST(KhSysVarLimitsFile, ReadsTheFixtureAndMergesItsIncludes) {
  KhSysVarLimits plain;
  // With merge false, includes are kept as entries with their offsets and are not read.
  ASSERT_TRUE(plain.load(fixturePath("limits_keyword.lim").c_str(), false)) << takeMessages();
  EXPECT_EQ(idsOf(plain), (std::vector<int>{3, 5, 7}));
  EXPECT_TRUE(*plain.find(3) == *example().find(3));
  const KhSysVarLimit& five = *plain.find(5);
  EXPECT_EQ(five.mode, KhSysVarLimit::kUpper);
  EXPECT_EQ(five.upper, 10.25f);
  EXPECT_EQ(*five.upperWeight.constValue(), 2.0f);
  EXPECT_FALSE(five.lowerWeight.isSet());
  const KhSysVarLimit& seven = *plain.find(7);
  EXPECT_EQ(seven.mode, KhSysVarLimit::kNone);
  EXPECT_FALSE(seven.lowerWeight.isSet());  // dropped with its missing value
  ASSERT_EQ(plain.includes().count(), 2u);
  EXPECT_EQ(plain.includes().at(0).fileName, KtStr(fixturePath("limits_columns.lim").c_str()));
  EXPECT_EQ(plain.includes().at(0).offset, 10);
  EXPECT_EQ(plain.includes().at(1).offset, -1);

  KhSysVarLimits merged;
  ASSERT_TRUE(merged.load(fixturePath("limits_keyword.lim").c_str(), true)) << takeMessages();
  // Offset 10, then after the highest id so far (14).
  EXPECT_EQ(idsOf(merged), (std::vector<int>{3, 5, 7, 11, 12, 14, 15, 16, 18}));
  // A merging load reads the included files and keeps none of them as entries.
  EXPECT_TRUE(merged.includes().isEmpty());
  EXPECT_EQ(merged.find(11)->mode, KhSysVarLimit::kBoth);
  EXPECT_EQ(merged.find(11)->lower, -0.5f);
  EXPECT_EQ(merged.find(18)->upper, 1.25f);
  EXPECT_EQ(merged.find(16)->mode, KhSysVarLimit::kNone);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KhSysVarLimitsFile, HeaderVersions) {
  struct Row {
    const char* text;
    const char* messages;  // newest first; empty when accepted
  } rows[] = {
      {"Kem System Variable Limits File\nv2.00\n", ""},
      {"Kem System Variable Limits File\nv2.5\n", ""},
      {"Kem System Variable Limits File\nv1.0\n",
       "Not a valid Kem System Variable Limits File. | Unable to validate datafile header. | "
       "Unsupported datafile version 1.00.  Application uses version 2.00."},
      {"Kem System Variable Limits File\nv3.0\n",
       "Not a valid Kem System Variable Limits File. | Unable to validate datafile header. | "
       "Unsupported datafile version 3.00.  Application uses version 2.00."},
      {"Kem System Variable Limits Fil\nv2.0\n",
       "Not a valid Kem System Variable Limits File. | Unable to validate datafile header. | "
       "Invalid datafile header id."},
      {"Kem System Variable Limits File\nvx\n",
       "Not a valid Kem System Variable Limits File. | Unable to validate datafile header. | "
       "Unable to read datafile version number."},
      {"Kem System Variable Limits File\n",
       "Not a valid Kem System Variable Limits File. | Unable to validate datafile header. | "
       "Unable to read datafile version number."},
  };
  for (const Row& r : rows) {
    KhSysVarLimits set = example();
    bool ok = readText(set, r.text);
    // A row is accepted exactly when its expected message text is empty.
    EXPECT_EQ(ok, *r.messages == '\0') << r.text;
    EXPECT_EQ(takeMessages(), r.messages) << r.text;
    EXPECT_EQ(set.count(), ok ? 0 : 1) << r.text;  // a refused file leaves the set as it was
  }

  float version = 0;
  std::istringstream in("Kem System Variable Limits File\nv2.5\n");
  // The version comes back through the optional pointer. The rows above accept 2.00 and 2.5 and
  // refuse 1.0 and 3.0.
  EXPECT_TRUE(KhSysVarLimits::checkHeader(in, &version));
  EXPECT_EQ(version, 2.5f);
  // The id line padded with 60 blanks is reported as a read error, not as a wrong id.
  std::istringstream longLine("Kem System Variable Limits File" + std::string(60, ' ') + "\nv2.0\n");
  EXPECT_FALSE(KhSysVarLimits::checkHeader(longLine));
  EXPECT_EQ(takeMessages(), "Error reading file.");
  std::istringstream empty("");
  EXPECT_FALSE(KhSysVarLimits::checkHeader(empty));
  EXPECT_EQ(takeMessages(), "Error reading file.");
}

TEST(KhSysVarLimitsFile, KeywordErrors) {
  struct Row {
    const char* body;
    const char* messages;
  } rows[] = {
      {"VARIABLE {\n  ID: 3\n  UPPER {\n    VALUE: 10\n  }\n  LOWER {\n    VALUE: 20\n  }\n}\n",
       "Unable to read limits for variable. | Lower limit is greater than upper limit for system variable 3"},
      {"VARIABLE {\n  ID: 3\n  ID: 4\n}\n",
       "Unable to read limits for variable. | Id specified more than once for system variable id 3."},
      {"VARIABLE {\n  ID: x\n}\n",
       "Unable to read limits for variable. | Unable to read value for id. | Invalid integer value."},
      {"VARIABLE {\n  ID: 3 4\n}\n", "Unable to read limits for variable. | Unexpected data after the value of id."},
      {"VARIABLE {\n  ID: 0\n}\n", "Unable to read limits for variable. | Invalid system variable id 0."},
      {"VARIABLE {\n  LOWER {\n    VALUE: 1\n  }\n}\n",
       "Unable to read limits for variable. | Id not specified for limits."},
      {"VARIABLE {\n  LOWER {\n    VALUE: abc\n  }\n  ID: 2\n}\n",
       "Unable to read limits for variable. | Unable to read value for the lower limit. | "
       "Invalid floating point value."},
      {"VARIABLE {\n  ID: 2\n  UPPER {\n    WEIGHT:\n  }\n}\n",
       "Unable to read limits for variable. | Unable to read weight for the upper limit of system variable 2. | "
       "No value given."},
      {"VARIABLE {\n  ID: 2\n  UPPER {\n    VALUE: 1e300\n  }\n}\n",
       "Unable to read limits for variable. | Unable to read value for the upper limit of system variable 2."},
      {"VARIABLE {\n  ID: 2\n  UPPER {\n    SLOPE: 1\n  }\n}\n",
       "Unable to read limits for variable. | Unexpected key word \"SLOPE\"."},
      {"VARIABLE {\n  ID: 2\n  MIDDLE: 1\n}\n",
       "Unable to read limits for variable. | Unexpected key word \"MIDDLE\"."},
      {"LIMIT {\n}\n", "Unexpected key word \"LIMIT\"."},
      {"INCLUDE {\n  FILE_NAME: a.lim\n}\nVariable {\n  ID: 1\n}\n", "Variable cannot be after a INCLUDE section."},
      {"INCLUDE {\n  SYSTEM_VARIABLE_ID_OFFSET: 2\n}\n", "Unable to read INCLUDE section. | No FILE_NAME specified."},
      {"INCLUDE {\n  FILE_NAME: a.lim\n  system_variable_id_offset: two\n}\n",
       "Unable to read INCLUDE section. | Invalid value for system_variable_id_offset. | Invalid integer value."},
      {"INCLUDE {\n  FILE_NAME: a.lim\n  PATH: b\n}\n",
       "Unable to read INCLUDE section. | Unexpected key word \"PATH\"."},
      {"VARIABLE {\n  ID: 1\n", "Hit end of file without reading '}' for tag VARIABLE"},
  };
  for (const Row& r : rows) {
    KhSysVarLimits set = example();
    set.addInclude("old.lim", 4);
    // Each body follows a well-formed VARIABLE with id 9, so seeing only id 3 afterwards shows
    // that the earlier good part of a failed read is discarded too.
    EXPECT_FALSE(readText(set, kHeader + "VARIABLE {\n  ID: 9\n}\n" + r.body)) << r.body;
    EXPECT_EQ(takeMessages(), r.messages) << r.body;
    // Nothing read is kept.
    EXPECT_EQ(idsOf(set), std::vector<int>{3}) << r.body;
    EXPECT_EQ(set.includes().count(), 1u) << r.body;
  }

  // An INCLUDE file name of 4096 characters is taken, a longer one refused.
  for (size_t length : {4096u, 4097u}) {
    KhSysVarLimits set;
    bool taken = readText(set, kHeader + "INCLUDE {\n  FILE_NAME: " + std::string(length, 'n') + "\n}\n");
    EXPECT_EQ(taken, length == 4096) << length;
    EXPECT_EQ(takeMessages(),
              taken ? "" : "Unable to read INCLUDE section. | FILE_NAME is longer than 4096 characters.");
  }
}

TEST(KhSysVarLimitsFile, KeywordReadReplacesTheSetAndKeepsTheLastLine) {
  KhSysVarLimits set = example();
  set.addInclude("old.lim", 4);
  // Equal bounds are fine; the last line has no line end.
  ASSERT_TRUE(readText(set, kHeader + "VARIABLE {\n ID: 6\n LOWER {\n VALUE: 2\n }\n UPPER {\n VALUE: 2\n }\n}"))
      << takeMessages();
  EXPECT_EQ(idsOf(set), std::vector<int>{6});
  EXPECT_EQ(set.find(6)->mode, KhSysVarLimit::kBoth);
  EXPECT_TRUE(set.includes().isEmpty());

  // A file with only an INCLUDE leaves no limits but one include entry.
  ASSERT_TRUE(readText(set, kHeader + "INCLUDE {\n  FILE_NAME: last.lim\n}"));
  EXPECT_EQ(set.count(), 0);
  ASSERT_EQ(set.includes().count(), 1u);
  EXPECT_EQ(set.includes().at(0).fileName, "last.lim");
}

TEST(KhSysVarLimitsFile, SaveAndLoadGiveTheSameSetBack) {
  TempDir dir;
  // Setting KEM_DATA_DIR makes a name under it be written as $KEM_DATA_DIR/… and expanded again on
  // load, as the checks below show.
  setenv("KEM_DATA_DIR", (dir / "data").c_str(), 1);
  KhSysVarLimits set;
  set.setLower(1, 0.1234567f);  // more digits than the usual six
  set.setUpper(1, 1e7f);
  set.setLowerWeight(1, 0.123456f);  // more decimals than the usual four
  set.setUpper(2, -3.5f);
  set.setUpperWeight(2, 1);
  set.setLower(40, -1e-7f);
  set.addInclude(KtStr((dir / "data/sub.lim").c_str()), -1);
  set.addInclude("rel.lim", 7);
  const std::string path = dir / "limits.lim";
  ASSERT_TRUE(set.save(path.c_str())) << takeMessages();

  std::string text = readFile(path);
  // Values that need it are written with nine significant digits, so the floats read back
  // bit-for-bit; very large and very small ones use exponent form.
  EXPECT_THAT(text, HasSubstr("    VALUE: 0.123456702\n"));
  EXPECT_THAT(text, HasSubstr("    WEIGHT: 0.123456001\n"));
  EXPECT_THAT(text, HasSubstr("    VALUE: 1e+07\n"));
  EXPECT_THAT(text, HasSubstr("    VALUE: -1e-07\n"));
  EXPECT_THAT(text, HasSubstr("  FILE_NAME: $KEM_DATA_DIR/sub.lim\n"));

  KhSysVarLimits back;
  ASSERT_TRUE(back.load(path.c_str(), false)) << takeMessages();
  EXPECT_TRUE(back == set);
  for (KtListReadCursor<KhSysVarLimit> a(&set.limits()), b(&back.limits()); !a.atEnd(); a.next(), b.next())
    EXPECT_TRUE(a.item() == b.item()) << a.item().id;  // the weights too
  ASSERT_EQ(back.includes().count(), 2u);
  EXPECT_EQ(back.includes().at(0).fileName, set.includes().at(0).fileName);
  EXPECT_EQ(back.includes().at(0).offset, -1);
  EXPECT_EQ(back.includes().at(1).fileName, "rel.lim");
  EXPECT_EQ(back.includes().at(1).offset, 7);
  // Unset so the variable does not leak into later tests.
  unsetenv("KEM_DATA_DIR");

  float version = 0;
  EXPECT_TRUE(KhSysVarLimits::checkFile(path.c_str(), &version));
  // A saved file carries version 2.0.
  EXPECT_EQ(version, 2.0f);
}

TEST(KhSysVarLimitsFile, IncludeMerging) {
  TempDir dir;
  // The helper writes the header plus the body and returns the file's path.
  auto limitsFile = [&](const std::string& name, const std::string& body) {
    writeFile(dir / name, kHeader + body);
    return dir / name;
  };
  auto variable = [](int id) {
    return "VARIABLE {\n  ID: " + std::to_string(id) + "\n  UPPER {\n    VALUE: " + std::to_string(id) + "\n  }\n}\n";
  };
  auto include = [&](const std::string& name, const std::string& offset = "") {
    return "INCLUDE {\n  FILE_NAME: " + (dir / name) + "\n" +
           (offset.empty() ? "" : "  SYSTEM_VARIABLE_ID_OFFSET: " + offset + "\n") + "}\n";
  };
  limitsFile("sub.lim", variable(1) + variable(2));
  // The sub-file's own include is merged first: ids 1, 2, then 3 (its 1 after 2).
  limitsFile("nested.lim", variable(1) + variable(2) + include("one.lim"));
  limitsFile("one.lim", variable(1));

  KhSysVarLimits set;
  ASSERT_TRUE(
      set.load(limitsFile("main.lim", variable(1) + variable(2) + variable(3) + include("sub.lim")).c_str(), true))
      << takeMessages();
  // main gives 1, 2, 3. sub.lim has no offset, so its 1 and 2 go after the highest id so far (3)
  // and become 4 and 5. Id 5 therefore holds sub's upper value 2.
  EXPECT_EQ(idsOf(set), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(set.find(5)->upper, 2.0f);

  // The load replaces the earlier set. nested.lim's 1 and 2 become 101 and 102, and its own
  // include (one.lim's 1, placed after 2) becomes 103.
  ASSERT_TRUE(set.load(limitsFile("main2.lim", variable(1) + include("nested.lim", "100")).c_str(), true))
      << takeMessages();
  EXPECT_EQ(idsOf(set), (std::vector<int>{1, 101, 102, 103}));

  // Failures leave the set as it was, with the reason under "Unable to include sub-limits.".
  struct Row {
    std::string file;
    std::vector<std::string> messages;  // each found in the stack, in this order from the top
  } rows[] = {
      {limitsFile("dup.lim", variable(1) + variable(2) + include("sub.lim", "1")),
       {"Unable to read limit data file", "Unable to include sub-limits.",
        "Sys var id 2 cannot have more than one set of limits."}},
      {limitsFile("missing.lim", variable(1) + include("nowhere.lim")),
       {"Unable to read limit data file", "Unable to include sub-limits.", "Unable to open", "File does not exist."}},
      {limitsFile("self.lim", variable(1) + include("self.lim", "10")),
       {"Unable to read limit data file", "Unable to include sub-limits.", "Circular INCLUDE"}},
      {limitsFile("ping.lim", variable(1) + include("pong.lim", "10")),
       {"Unable to read limit data file \"" + (dir / "ping.lim"), "Unable to include sub-limits.",
        "Unable to read limit data file \"" + (dir / "pong.lim"), "Unable to include sub-limits.", "Circular INCLUDE"}},
  };
  // pong.lim is written only after the rows are built and points back to ping.lim, which closes
  // the ping-pong cycle.
  limitsFile("pong.lim", variable(1) + include("ping.lim", "20"));
  for (const Row& r : rows) {
    KhSysVarLimits kept = example();
    EXPECT_FALSE(kept.load(r.file.c_str(), true)) << r.file;
    std::string stack = takeMessages();
    size_t at = 0;
    for (const std::string& m : r.messages) {
      // Each search starts after the previous match, so the messages must appear in the listed
      // order.
      size_t found = stack.find(m, at);
      EXPECT_NE(found, std::string::npos) << m << " in " << stack;
      if (found != std::string::npos) at = found + m.size();
    }
    // A failed merging load keeps the set unchanged.
    EXPECT_TRUE(kept == example()) << r.file;
  }
  // The guard lets go after a failure: the file loads again once the cycle is gone.
  limitsFile("pong.lim", variable(1));
  // The cycle is gone now, so pong's id 1 plus ping's offset 10 gives 11.
  EXPECT_TRUE(set.load((dir / "ping.lim").c_str(), true)) << takeMessages();
  EXPECT_EQ(idsOf(set), (std::vector<int>{1, 11}));
}

TEST(KhSysVarLimitsFile, ColumnFormat) {
  KhSysVarLimits set;
  set.setLower(3, -1);
  set.setLowerWeight(3, 0.5f);  // weights are not stored in columns
  set.setUpper(3, 2);
  set.setUpper(12, 0.25f);
  set.setLower(7, -123.4567f);
  // A bare limit with no bounds is written as a mode 0 line with no bound line.
  set.appendCopy(KhSysVarLimit(4));
  const std::string text = columnText(set);
  auto modeLine = [](const std::string& mode, const std::string& id3) {
    // The expected text maps both bounds to mode 2, upper only to 1, lower only to -1 and none to
    // 0. The id is right-aligned in three characters.
    return std::string(13, ' ') + mode + std::string(10, ' ') + id3 + "\n";
  };
  // A bound line is three blanks and a nine-wide value with four decimals; for mode 2 the lower
  // bound comes first.
  auto bound = [](const std::string& value9) { return "   " + value9 + "\n"; };
  EXPECT_EQ(text, "            1               Field Number\n" + modeLine("2", "  3") + bound("  -1.0000") +
                      bound("   2.0000") + modeLine("1", " 12") + bound("   0.2500") + modeLine("-1", "  7") +
                      bound("-123.4567") + modeLine("0", "  4"));

  KhSysVarLimits back;
  ASSERT_TRUE(readText(back, text)) << takeMessages();  // the first character is a blank
  EXPECT_EQ(idsOf(back), (std::vector<int>{3, 12, 7, 4}));
  EXPECT_EQ(back.find(3)->lower, -1.0f);
  EXPECT_EQ(back.find(3)->upper, 2.0f);
  EXPECT_FALSE(back.find(3)->lowerWeight.isSet());
  EXPECT_EQ(back.find(7)->lower, -123.4567f);
  EXPECT_EQ(back.find(4)->mode, KhSysVarLimit::kNone);
  // The weight is cleared only so the sets compare equal, since columns do not carry it.
  set.find(3)->lowerWeight.unset();
  EXPECT_TRUE(back == set);

  // A value that four decimals cannot carry keeps its digits.
  KhSysVarLimits fine;
  // Four decimals would print 0.0001, so the exact read-back shows the writer keeps more digits
  // here.
  fine.setUpper(1, 0.00012345f);
  KhSysVarLimits fineBack;
  ASSERT_TRUE(readText(fineBack, columnText(fine)));
  EXPECT_EQ(fineBack.find(1)->upper, 0.00012345f);

  std::ostringstream out;
  out << std::scientific << std::setw(20);
  KhSysVarLimit::writeFixed(out, 9, 3.14159f);
  out << 0.5;
  // writeFixed leaves the stream as it found it: the pending width 20 and the scientific flag
  // still apply to the next value.
  EXPECT_EQ(out.str(), "   3.1416" + std::string(8, ' ') + "5.000000e-01");  // width 20 again
}

TEST(KhSysVarLimitsFile, ColumnRecords) {
  // The reader takes any spacing; the layout itself is tested above.
  const std::string first = " 1 Field Number\n";
  struct Row {
    std::string text;
    bool ok;
    std::vector<int> ids;
    const char* messages;
  } rows[] = {
      // A last line without a line end is a line like any other.
      {first + " 2 1\n -1.0000\n 2.0000", true, {1}, ""},
      {first + " 1 1\n 2.0000\n  \n\n", true, {1}, ""},
      {"", true, {}, ""},
      {first + " 3 1\n", false, {}, "Unable to read first var limit. | Invalid limit mode of 3."},
      {first + " x 1\n", false, {}, "Unable to read first var limit. | Unable to read mode for limit."},
      {first + " 1 1\n 2.0\n 1 x\n", false, {1},
       "Unable to read var limits.  Last read was var id 1. | Unable to read var id for limit."},
      {first + " -1 1\n y\n", false, {}, "Unable to read first var limit. | Unable to read lower bound for limit."},
      {first + " 2 5\n 1.0\n z\n", false, {},
       "Unable to read first var limit. | Unable to read upper bound for limit."},
      {first + " 2 5\n 3.0\n 1.0\n", false, {},
       "Unable to read first var limit. | The lower limit for var id 5 is greater than the upper limit."},
      {first + " 1 -2\n 1.0\n", false, {}, "Unable to read first var limit. | Invalid system variable id -2."},
      {first + " 1 2\n 1e300\n", false, {}, "Unable to read first var limit. | Unable to read upper bound for limit."},
      // A record cut short by the end of the input: its own message only.
      {first + " 1 1\n 1.0\n 2 2\n 1.0\n", false, {1}, "Unable to read upper bound for limit."},
      {"garbage\n", false, {}, "Unable to read first var limit. | Unable to read mode for limit."},
  };
  for (const Row& r : rows) {
    // readColumns keeps the records before a failure.
    KhSysVarLimits columns = example();
    columns.addInclude("old.lim", 1);
    std::istringstream in(r.text);
    // readColumns keeps the records read before a failure and always clears the include list.
    EXPECT_EQ(columns.readColumns(in), r.ok) << r.text;
    EXPECT_EQ(takeMessages(), r.messages) << r.text;
    EXPECT_EQ(idsOf(columns), r.ids) << r.text;
    EXPECT_TRUE(columns.includes().isEmpty());
    // read replaces the set only when the whole file was read.
    KhSysVarLimits set = example();
    set.addInclude("old.lim", 1);
    // read is all-or-nothing: on failure both the limits and the old include survive.
    EXPECT_EQ(readText(set, r.text), r.ok) << r.text;
    EXPECT_EQ(takeMessages(), r.messages) << r.text;
    EXPECT_EQ(idsOf(set), r.ok ? r.ids : std::vector<int>{3}) << r.text;
    EXPECT_EQ(set.includes().count(), r.ok ? 0u : 1u) << r.text;
  }
}

TEST(KhSysVarLimitsFile, ColumnReadPollsTheCancelCheck) {
  gPolls = 0;
  gCancelAt = 0;
  // The hook is global, so it is removed again at the end of the test.
  KtMessageStack::setCancelHook(countingHook, nullptr);
  KhSysVarLimits set;
  EXPECT_TRUE(readText(set, columnRecords(11)));
  EXPECT_EQ(gPolls, 2);  // after the 6th and the 11th
  EXPECT_EQ(set.count(), 11);

  gPolls = 0;
  gCancelAt = 2;
  // The cancel comes at the second poll, after the 11th record. The read stops with 11 records and
  // still returns true, leaving a warning.
  EXPECT_TRUE(readText(set, columnRecords(20)));
  EXPECT_EQ(set.count(), 11);
  EXPECT_EQ(takeMessages(), "Warning: Read aborted. | Canceled.");
  KtMessageStack::setCancelHook(nullptr, nullptr);
}

TEST(KhSysVarLimitsFile, LoadAndSaveFailures) {
  TempDir dir;
  KhSysVarLimits set = example();

  EXPECT_FALSE(set.load((dir / "none.lim").c_str(), true));
  // A missing file gives the open failure and leaves the set alone.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + (dir / "none.lim") + "\". | File does not exist.");
  EXPECT_FALSE(KhSysVarLimits::checkFile((dir / "none.lim").c_str()));
  EXPECT_THAT(takeMessages(), StartsWith("Unable to open"));
  writeFile(dir / "bad.lim", kHeader + "VARIABLE {\n  ID: 1\n  ID: 2\n}\n");
  EXPECT_FALSE(set.load((dir / "bad.lim").c_str(), true));
  EXPECT_EQ(takeMessages(), "Unable to read limit data file \"" + (dir / "bad.lim") +
                                "\". | Unable to read limits for variable. | "
                                "Id specified more than once for system variable id 1.");
  // The duplicate-id failure leaves the set as it was.
  EXPECT_TRUE(set == example());

  EXPECT_FALSE(set.save((dir / "no/such/dir.lim").c_str()));
  EXPECT_THAT(takeMessages(), HasSubstr("is unwritable."));
  {
    // A disk that takes no data.
    std::string full = dir / "full.lim";
    const std::string fullDisk =
        "Couldn't write file \"" + full + "\". | File too large | Unable to write header info. | Unable to write data file id.";
    // While noSpace is in scope, writes fail with "File too large". Both save paths report the
    // same stack and leave no file behind.
    testsupport::FileSizeLimit noSpace(0);
    EXPECT_FALSE(set.save(full.c_str()));
    EXPECT_EQ(takeMessages(), fullDisk);
    EXPECT_FALSE(set.saveWithoutWriteCheck(full.c_str()));
    EXPECT_EQ(takeMessages(), fullDisk);
    EXPECT_FALSE(KtFileExists(full.c_str()));
  }

  // A file name continued over a line end would not read back.
  {
    // The backslash at a line end continues the value, so the stored name holds a line end.
    std::istringstream in(kHeader + "INCLUDE {\n  FILE_NAME: first\\\nsecond.lim\n}\n");
    KhSysVarLimits continued;
    ASSERT_TRUE(continued.read(in, false)) << takeMessages();
    writeFile(dir / "kept.lim", "old");
    // The save refuses a name that could not be read back and leaves the existing file's content
    // unchanged.
    EXPECT_FALSE(continued.save((dir / "kept.lim").c_str()));
    EXPECT_EQ(takeMessages(), "Couldn't write file \"" + (dir / "kept.lim") +
                                  "\". | The INCLUDE of \"first\\nsecond.lim\" holds a line end, a brace, a final "
                                  "backslash or white space at an end, which cannot be written.");
    EXPECT_EQ(readFile(dir / "kept.lim"), "old");
  }

  // Numbers the reader would refuse are not written.
  KhSysVarLimits odd = example();
  // An infinite bound is refused by both the keyword and the column writer.
  odd.setUpper(4, INFINITY);
  EXPECT_FALSE(odd.save((dir / "odd.lim").c_str()));
  EXPECT_EQ(takeMessages(), "Couldn't write file \"" + (dir / "odd.lim") +
                                "\". | The limits of system variable 4 hold a value that is not a finite number.");
  std::ostringstream columns;
  EXPECT_FALSE(odd.writeColumns(columns));
  takeMessages();
  KhSysVarLimits crossed;
  crossed.setUpper(2, 1);
  // Crossed bounds are refused on writing with the same message the reader gives.
  crossed.setLower(2, 5);
  std::ostringstream crossedOut;
  EXPECT_FALSE(crossed.write(crossedOut));
  EXPECT_EQ(takeMessages(), "Lower limit is greater than upper limit for system variable 2");
  KhSysVarLimits noId;
  // Id 0 is refused by the column writer as well.
  noId.setUpper(0, 1);
  EXPECT_FALSE(noId.writeColumns(crossedOut));
  EXPECT_EQ(takeMessages(), "Invalid system variable id 0.");

  std::ostringstream broken;
  // A stream in a bad state fails at the header, the first thing written.
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(set.write(broken));
  EXPECT_EQ(takeMessages(), "Unable to write header info. | Unable to write data file id.");
}

}  // namespace ZTCL_TEST_FILE_ID

/*
 * Tests for the body scaling file. Each text opens with a header line and a version line. Body
 * records follow: an id line, another id line, three rotation rows, the scaling vector and a child
 * line. Then come one origin-to-origin entry per record, and optional INCLUDE blocks. The tests
 * check the header and version rules, normalising of rotation rows, the floor on scale factors,
 * table growth, and the state each read failure leaves. They also cover includes merged under body
 * id offsets with cycle, depth and count limits, and saving that refuses values that would not
 * read back and keeps the old file on failure. The helpers build record text, and fillMarker sets
 * a known state so a test can tell whether a failed read touched the set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "base/KtEnv.h"
#include "model/KaScaling.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A header that checkHeader accepts as version 1.0.
const std::string kHeader = "Kem Graphic Scaling File\nv1.00\n";
const char* const kIdentityRows = "1 0 0\n0 1 0\n0 0 1\n";

std::string messages() { return testsupport::takeMessages(true); }

std::string fixture(const std::string& name) { return fixturePath("model", name); }

// A body record in free layout: ids, the rotation rows, the scaling vector and
// the child line.
std::string record(int id, const std::string& rows = kIdentityRows, const std::string& scaling = "1 1 1",
                   const std::string& children = "0") {
  // The body id is the third integer on the first line; the "one integer" case shows that a single
  // integer leaves the id at 0. The second line is another body id, here 100 + id. children is the
  // count followed by that many ids, and "0" means no children.
  return "0 0 " + std::to_string(id) + "\n" + std::to_string(100 + id) + "\n" + rows + scaling + "\n" + children +
         "\n";
}

// Origin entries come after all body records. Each is "0 id" followed by the vector for that body.
std::string origin(int id, const std::string& v = "0 0 0") { return "0 " + std::to_string(id) + "\n" + v + "\n"; }

std::string includeBlock(const std::string& fileName, int offset, const char* tag = "INCLUDE") {
  // The tag can be passed in, so tests can write "include" in lower case.
  return std::string(tag) + " {\n  FILE_NAME: " + fileName + "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n}\n";
}

// Reads the text into the set; the messages it left, newest first.
std::string readText(KaScaling& set, const std::string& text, bool merge = false) {
  std::istringstream in(text);
  // With merge set, include blocks are loaded and merged into the set. Without it, they are only
  // kept as entries in includes().
  set.read(in, merge);
  return messages();
}

std::string written(const KaScaling& set) {
  std::ostringstream out;
  set.write(out);
  return out.str();
}

std::vector<int> idsOf(const KaScaling& set) {
  std::vector<int> ids;
  // Scans every slot below tableSize, so the ids come out in ascending order.
  for (int i = 0; i < set.tableSize(); ++i)
    if (set.hasBodyScaling(i)) ids.push_back(i);
  return ids;
}

// Body 5 of the file format's example.
KaBodyScaling body5() {
  KaBodyScaling s(5, 3);
  s.scaling = KtPoint(1.2f, 1, 1);
  s.originToOrigin = KtPoint(0, 2.5f, 0);
  return s;
}

// A set that shows whether reading changed it: body 9 and a body count of 7.
void fillMarker(KaScaling& set) {
  KaScaling parts, empty;
  for (int i = 0; i < 7; ++i) {
    KaBodyScaling s(9 + i, 0);
    parts.addBodyScaling(s);
  }
  // Combining seven bodies, ids 9 to 15, at offset 0 and then removing 10 to 15 leaves only body
  // 9. isMarker expects bodyCount to stay 7 after the removals, a pairing that a read which resets
  // the set would not leave.
  set.combine(empty, parts, 0);
  for (int i = 10; i < 16; ++i) set.removeBodyScaling(i);
}

bool isMarker(const KaScaling& set) { return idsOf(set) == std::vector<int>{9} && set.bodyCount() == 7; }

using KaScalingFileTest = testsupport::MessageStackTest;

}  // namespace

TEST_F(KaScalingFileTest, WritesTheFileLayout) {
  KaScaling set;
  set.addBodyScaling(body5());
  // The scaling_body5.scl fixture holds the exact text expected for body 5 alone.
  EXPECT_EQ(written(set), readFile(fixture("scaling_body5.scl")));

  TempDir dir;
  ASSERT_TRUE(set.save((dir / "body5.scl").c_str()));
  EXPECT_EQ(readFile(dir / "body5.scl"), readFile(fixture("scaling_body5.scl")));

  KaScaling back;
  EXPECT_TRUE(back.load((dir / "body5.scl").c_str(), true));
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(back.hasBodyScaling(5));
  EXPECT_TRUE(*back.bodyScaling(5) == body5());
  EXPECT_EQ(back.bodyCount(), 1);
  // The table has one slot for each id from 0 to the highest id: 5 + 1 = 6.
  EXPECT_EQ(back.tableSize(), 6);

  // Include records follow, with the data directory as a variable reference.
  ScopedEnv dataDir(KtDataDirVarName().chars(), dir.path());
  set.addInclude((dir / "arms").c_str(), 20);
  set.addInclude("/elsewhere/legs", -1);
  // A path under the data directory is written as "$" plus the variable name followed by the rest
  // of the path. A path elsewhere is written as given, with its offset of -1.
  EXPECT_EQ(written(set), readFile(fixture("scaling_body5.scl")) + "INCLUDE {\n  FILE_NAME: $" +
                              KtDataDirVarName().chars() +
                              "/arms\n  BODY_ID_OFFSET: 20\n}\nINCLUDE {\n  FILE_NAME: /elsewhere/legs\n"
                              "  BODY_ID_OFFSET: -1\n}\n");
}

TEST_F(KaScalingFileTest, WrittenValuesReadBackEqual) {
  KaScaling set;
  ASSERT_TRUE(set.load(fixture("scaling_children.scl").c_str(), false));
  ASSERT_TRUE(set.hasBodyScaling(4));
  const KtArray<int>& children = set.bodyScaling(4)->childIds;
  ASSERT_EQ(children.count(), 3);
  EXPECT_EQ(std::vector<int>(children.begin(), children.end()), (std::vector<int>{2, 7, 8}));

  // Child ids are written after their count; a value that six decimals would
  // change gets the digits that keep it.
  set.bodyScaling(4)->scaling = KtPoint(1.2345678f, 0.5f, -30000.5f);
  set.bodyScaling(4)->originToOrigin = KtPoint(1e-7f, 1.1111111e20f, 1);
  std::string text = written(set);
  // The count 3 comes first, then the ids 2, 7 and 8, each right-aligned in a field of 15
  // characters.
  EXPECT_NE(text.find("\n              3              2              7              8\n"), std::string::npos)
      << text;
  // A number wider than its field stays apart from the one before it.
  EXPECT_NE(text.find("\n 1.00000001e-07 111111112360531591168.000000       1.000000\n"), std::string::npos) << text;
  KaScaling back;
  EXPECT_EQ(readText(back, text), "");
  // Every value, including the widened ones, reads back equal.
  EXPECT_TRUE(back == set) << text;

  // The stream's own number format is kept.
  std::ostringstream out;
  out << std::scientific << std::setprecision(3);
  set.write(out);
  // write leaves the caller's float format and precision as it found them.
  EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::scientific);
  EXPECT_EQ(out.precision(), 3);
}

TEST_F(KaScalingFileTest, NormalisesRotationRowsAndKeepsScaleFactorsNonZero) {
  const struct {
    const char* rows;
    const char* scaling;
    KtRotMatrix rotation;
    KtPoint stored;
    const char* messages;
  } cases[] = {
      {"2 0 0\n0 1 0\n0 0 1\n", "1 1 1", KtRotMatrix(1), {1, 1, 1},
       "Warning: The scaling rotation matrix for body 2 was not normalized in the scaling file."},
      {"1 0 0\n0 0 0.5\n0 -3 0\n", "1 1 1", [] {
         KtRotMatrix r(1);
         r(1, 1) = 0, r(1, 2) = 1, r(2, 1) = -1, r(2, 2) = 0;
         return r;
       }(),
       {1, 1, 1},
       "Warning: The scaling rotation matrix for body 2 was not normalized in the scaling file. | "
       "Warning: The scaling rotation matrix for body 2 was not normalized in the scaling file."},
      {"1.00005 0 0\n0 1 0\n0 0 1\n", "1 1 1", [] {
         KtRotMatrix r(1);
         r(0, 0) = 1.00005f;
         return r;
       }(),
       {1, 1, 1}, ""},
      // A zero row cannot be divided by its length.
      {"0 0 0\n0 1 0\n0 0 1\n", "1 1 1", [] {
         KtRotMatrix r(1);
         r(0, 0) = 0;
         return r;
       }(),
       {1, 1, 1}, "Warning: The scaling rotation matrix for body 2 was not normalized in the scaling file."},
      {kIdentityRows, "0 1 -0.0005", KtRotMatrix(1), {0.001f, 1, 0.001f}, ""},
      {kIdentityRows, "-2 1 1", KtRotMatrix(1), {-2, 1, 1}, ""},
      {kIdentityRows, "0.001 -0.001 0.0009", KtRotMatrix(1), {0.001f, -0.001f, 0.001f}, ""},
  };
  for (const auto& c : cases) {
    KaScaling set;
    // A row whose length is off by more than the tolerance is divided by its length and gets one
    // warning. Row 2 "0 0 0.5" becomes 0 0 1, and row 3 "0 -3 0" becomes 0 -1 0, so two warnings.
    // 1.00005 is within tolerance and stays as written. A scale factor of magnitude below 0.001
    // becomes 0.001: 0 becomes 0.001, -0.0005 becomes +0.001, and 0.0009 becomes 0.001. -0.001 and
    // -2 keep their sign.
    EXPECT_EQ(readText(set, kHeader + record(2, c.rows, c.scaling) + origin(2)), c.messages) << c.rows << c.scaling;
    ASSERT_TRUE(set.hasBodyScaling(2));
    const KaBodyScaling& s = *set.bodyScaling(2);
    EXPECT_TRUE(s.rotation == c.rotation) << c.rows;
    EXPECT_TRUE(s.scaling.x == c.stored.x && s.scaling.y == c.stored.y && s.scaling.z == c.stored.z) << c.scaling;
  }
}

TEST_F(KaScalingFileTest, ANormalisedRowStaysAsItIsThroughSaveAndRead) {
  // Rows of tiny, subnormal components are divided by a length of full precision.
  const char* rows[] = {"-1.72333098e-45 -8.72311231e-45 6.56435368e-45", "1e-40 1e-40 0",
                        "1.22112954e-43 3.35125089e-43 -7.66057501e-43", "3e-39 0 4e-39", "1 0.01 0.01"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    KaScaling first;
    EXPECT_EQ(readText(first, kHeader + record(2, std::string(row) + "\n0 1 0\n0 0 1\n") + origin(2)),
              "Warning: The scaling rotation matrix for body 2 was not normalized in the scaling file.");
    const KtRotMatrix& r = first.bodyScaling(2)->rotation;
    // For a tiny or subnormal row the length is summed in double, so the divided row has length 1
    // within 1e-6 and not 0 or an infinity.
    EXPECT_NEAR(std::sqrt(double(r(0, 0)) * r(0, 0) + double(r(0, 1)) * r(0, 1) + double(r(0, 2)) * r(0, 2)), 1,
                1e-6);
    std::string text = written(first);
    KaScaling second;
    // The normalised row is written and read again without a new warning, so normalising does not
    // move it a second time.
    EXPECT_EQ(readText(second, text), "");
    EXPECT_TRUE(second == first) << text;
  }
}

TEST_F(KaScalingFileTest, ARepeatedBodyIdIsOneBodyReadOnePerRecord) {
  // Each record has its origin entry; the later record and vector stand.
  KaScaling first;
  EXPECT_EQ(readText(first, kHeader + record(2) + record(5) + record(2, kIdentityRows, "3 3 3") + origin(2, "1 1 1") +
                                origin(5) + origin(2, "4 4 4")),
            "");
  EXPECT_EQ(first.bodyCount(), 2);
  EXPECT_EQ(idsOf(first), (std::vector<int>{2, 5}));
  // The third record repeats id 2 with scaling 3, and the third origin entry gives (4,4,4). The
  // later values stand, while the body count stays 2.
  EXPECT_EQ(first.bodyScaling(2)->scaling.x, 3);
  EXPECT_EQ(first.bodyScaling(2)->originToOrigin.x, 4);
  KaScaling second;
  EXPECT_EQ(readText(second, written(first)), "");
  EXPECT_TRUE(second == first);
}

TEST_F(KaScalingFileTest, TableGrowsInStepsAndEndsAtTheHighestId) {
  KaScaling set;
  EXPECT_EQ(readText(set, kHeader + record(3) + record(70) + origin(3) + origin(70, "1 2 3")), "");
  EXPECT_EQ(set.tableSize(), 71);
  EXPECT_EQ(set.bodyCount(), 2);
  EXPECT_EQ(set.maxBodyId(), 70);
  EXPECT_EQ(set.bodyScaling(70)->originToOrigin.z, 3);

  // Stopped before the final size is set, the table shows its steps.
  const std::string badCount = "0 0 70\n1\n" + std::string(kIdentityRows) + "1 1 1\nx\n";
  EXPECT_EQ(readText(set, kHeader + record(3) + badCount), "Unable to read number of child bodies for body 70.");
  // The first read ended with size 71 = 70 + 1. This read fails at body 70's child count before
  // the final size is set, leaving 120 slots. Bodies 3 and 70 stay, because a record is stored
  // before its child count is read.
  EXPECT_EQ(set.tableSize(), 120);
  EXPECT_EQ(idsOf(set), (std::vector<int>{3, 70}));
  EXPECT_EQ(readText(set, kHeader + record(3, kIdentityRows, "1 1 1", "x")),
            "Unable to read number of child bodies for body 3.");
  // A read without merge starts from an empty set: the failure at body 3 leaves 50 slots and
  // nothing from the earlier read.
  EXPECT_EQ(set.tableSize(), 50);

  // A later record with the same id replaces the earlier one.
  EXPECT_EQ(readText(set, kHeader + record(4) + record(4, kIdentityRows, "2 2 2") + origin(4) + origin(4)), "");
  EXPECT_EQ(set.bodyScaling(4)->scaling.x, 2);
  // Two records for id 4 still count as one body.
  EXPECT_EQ(set.bodyCount(), 1);
}

TEST_F(KaScalingFileTest, AcceptsOnlyVersionOne) {
  const struct {
    std::string text;
    const char* messages;  // empty: accepted
  } cases[] = {
      {"Kem Graphic Scaling File\nv1\n", ""},
      {"Kem Graphic Scaling File\nv1.0\n", ""},
      {"Kem Graphic Scaling File\n  v1.00 trailing text\n", ""},
      {"Kem Graphic Scaling File, written by hand\nv1.00", ""},
      {"Kem Graphic Scaling File\r\nv1.00\r\n", ""},
      {"Kem Graphic Scaling File\nv0.9\n", "Unsupported datafile version 0.90. Application uses version 1.00."},
      {"Kem Graphic Scaling File\nv1.5\n", "Unsupported datafile version 1.50. Application uses version 1.00."},
      {"Kem Graphic Scaling File\nv2.00\n", "Unsupported datafile version 2.00. Application uses version 1.00."},
      {"Kem Graphic Scaling File\nx1.00\n", "Version identifier not found."},
      {"Kem Graphic Scaling File\nv\n", "Unable to read datafile version number."},
      {"Kem Graphic Scaling File\n", "Unable to read version identifier."},
      {"Kem Graphic Scaling Fil\nv1.00\n", "Invalid datafile header id."},
      {"Kem Model File\nv1.00\n", "Invalid datafile header id."},
      {"", "Unable to read from file."},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    float version = -1;
    // The first line only has to begin with the header text; a CR at the line end and trailing
    // text are accepted. The version line needs a "v" and a number equal to 1.0. On rejection
    // version keeps its -1.
    bool accepted = KaScaling::checkHeader(in, &version);
    EXPECT_EQ(messages(), c.messages) << c.text;
    EXPECT_EQ(accepted, *c.messages == '\0') << c.text;
    EXPECT_EQ(version, accepted ? 1.0f : -1.0f) << c.text;

    KaScaling set;
    fillMarker(set);
    std::string expected = accepted ? "" : std::string("Invalid datafile. | Unable to validate datafile header. | ") +
                                               c.messages;
    // A read with a rejected header wraps checkHeader's message in two outer messages and leaves
    // the marker set untouched. An accepted header with no records clears it.
    EXPECT_EQ(readText(set, c.text), expected) << c.text;
    EXPECT_EQ(isMarker(set), !accepted) << c.text;
  }

  float version = 0;
  EXPECT_TRUE(KaScaling::fileVersion(fixture("scaling_body5.scl").c_str(), &version));
  EXPECT_EQ(version, 1.0f);
  // fileVersion returns false for a missing file and leaves a message naming it.
  EXPECT_FALSE(KaScaling::fileVersion("/no/such/file.scl", &version));
  EXPECT_EQ(messages(), "Unable to open file \"/no/such/file.scl\".");
}

TEST_F(KaScalingFileTest, FilesWithoutRecordsAreEmptySets) {
  const struct {
    std::string text;
    int includes;
  } cases[] = {
      {kHeader, 0},
      {"Kem Graphic Scaling File\nv1.00", 0},
      {kHeader + "\n\n   \n", 0},
      {kHeader + "# only includes\n" + includeBlock("/data/a.scl", 3), 1},
  };
  for (const auto& c : cases) {
    KaScaling set;
    fillMarker(set);
    // A header with no records, blank lines, a comment line, or a file with only includes clears
    // the marker to an empty set. Because merge is off, the include is kept as an entry.
    EXPECT_EQ(readText(set, c.text), "") << c.text;
    EXPECT_EQ(set.tableSize(), 0) << c.text;
    EXPECT_EQ(set.bodyCount(), 0) << c.text;
    EXPECT_EQ(set.includes().count(), c.includes) << c.text;
  }
}

TEST_F(KaScalingFileTest, ReadFailuresLeaveTheDocumentedState) {
  const std::string one = record(1);
  const struct {
    const char* name;
    std::string body;  // after the header
    const char* messages;
    std::vector<int> ids;  // {9}: unchanged marker; {}: cleared
  } cases[] = {
      {"end inside the records", one, "Unexpected end of file.", {}},
      {"body id 0", one + record(0), "Invalid body id 0 or number of bodies does not match number in mapping.", {}},
      {"negative body id", one + record(-3),
       "Invalid body id -3 or number of bodies does not match number in mapping.", {}},
      {"body id past the limit", one + record(2000000000),
       "Invalid body id 2000000000 or number of bodies does not match number in mapping.", {}},
      {"body id past an int", one + "0 0 99999999999\n1\n",
       "Invalid body id 99999999999 or number of bodies does not match number in mapping.", {}},
      {"one integer", one + "7\n1\n", "Invalid body id 0 or number of bodies does not match number in mapping.", {}},
      {"weighted id", one + "0 0 2\nx\n", "Could not read other body id. | Error reading file.", {1}},
      {"rotation row", one + "0 0 2\n1\n1 0 0\n0 1\n", "Unable to read the second row of the rotation matrix for body 2",
       {1}},
      {"rotation value past a float", one + "0 0 2\n1\n1e39 0 0\n",
       "Unable to read the first row of the rotation matrix for body 2", {1}},
      {"scaling vector", one + "0 0 2\n1\n" + kIdentityRows + "1 nan 1\n", "Unable to read scaling vector for body 2.",
       {1}},
      {"child count", one + record(2, kIdentityRows, "1 1 1", "-"), "Unable to read number of child bodies for body 2.",
       {1, 2}},
      {"child ids fewer than the count", one + record(2, kIdentityRows, "1 1 1", "2000000000 4 5"),
       "Unable to read child body id for scaling of body 2.", {1, 2}},
      {"origin of an unknown body", one + origin(9), "Unable to locate body id 9 for origin to origin correction vector.",
       {}},
      {"origin vector", one + origin(1, "0 x 0"), "Unable to read origin to origin correction vector.", {1}},
      {"fewer origin entries than records", one + record(2) + origin(2, "4 5 6"),
       "Unexpected end of file. | Expected 2 origin to origin correction vectors but there are only 1.", {1, 2}},
      {"unexpected key word", one + origin(1) + "FOO {\n}\n", "Unexpected key word FOO.", {1}},
      {"include without file name", one + origin(1) + "include {\n  BODY_ID_OFFSET: 2\n}\n",
       "Unable to read include section. | No FILE_NAME specified.", {1}},
      {"include offset", one + origin(1) + "INCLUDE {\n  FILE_NAME: a\n  BODY_ID_OFFSET: abc\n}\n",
       "Unable to read INCLUDE section. | Invalid value for BODY_ID_OFFSET. | Invalid integer value.", {1}},
      {"include key", one + origin(1) + "INCLUDE {\n  FILE_NAME: a\n  SUFFIX: b\n}\n",
       "Unable to read INCLUDE section. | Unexpected key word \"SUFFIX\".", {1}},
  };
  for (const auto& c : cases) {
    KaScaling set;
    fillMarker(set);
    // An end of file inside the records, a bad body id and an origin for an unknown body clear the
    // set. The other failures keep the bodies read so far, so the marker never survives. A body id
    // beyond an int is still echoed in full, and a rotation value past a float's range and a NaN
    // scale are both refused.
    EXPECT_EQ(readText(set, kHeader + c.body), c.messages) << c.name;
    EXPECT_EQ(idsOf(set), c.ids) << c.name;
  }

  // The vectors read before a failure stay.
  KaScaling set;
  // The second record has no origin entry, so the read fails. Body 1's origin vector, read before
  // the failure, stays.
  readText(set, kHeader + record(1) + record(2) + origin(1, "4 5 6"));
  EXPECT_EQ(set.bodyScaling(1)->originToOrigin.y, 5);
}

TEST_F(KaScalingFileTest, LoadNamesTheFileOnTopOfReadErrors) {
  TempDir dir;
  writeFile(dir / "bad.scl", kHeader + record(0));
  KaScaling set;
  EXPECT_FALSE(set.load((dir / "bad.scl").c_str(), true));
  // load puts a message naming the file on top of the read's own message.
  EXPECT_EQ(messages(), "Unable to read \"" + (dir / "bad.scl") +
                            "\". | Invalid body id 0 or number of bodies does not match number in mapping.");

  writeFile(dir / "warn.scl", kHeader + record(1, "2 0 0\n0 1 0\n0 0 1\n") + origin(1));
  EXPECT_TRUE(set.load((dir / "warn.scl").c_str(), true));
  // A warning alone does not fail a load, and only the warning is left.
  EXPECT_EQ(messages(), "Warning: The scaling rotation matrix for body 1 was not normalized in the scaling file.");

  fillMarker(set);
  EXPECT_FALSE(set.load((dir / "missing.scl").c_str(), true));
  EXPECT_EQ(messages(), "Unable to open \"" + (dir / "missing.scl") + "\". | File does not exist.");
  // A missing file fails before anything is read, so the marker set is left as it was.
  EXPECT_TRUE(isMarker(set));
}

TEST_F(KaScalingFileTest, MergesIncludedFilesUnderTheirOffsets) {
  KaScaling merged;
  ASSERT_TRUE(merged.load(fixture("scaling_main.scl").c_str(), true));
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(idsOf(merged), (std::vector<int>{1, 21, 22}));
  EXPECT_EQ(merged.bodyCount(), 3);
  EXPECT_EQ(merged.includes().count(), 0);
  // The sub file's bodies sit at offset 20 as 21 and 22. Merging empties the include list, so no
  // INCLUDE is written back.
  EXPECT_EQ(merged.bodyScaling(21)->scaling.x, 1.5f);
  EXPECT_EQ(merged.bodyScaling(22)->originToOrigin.z, 1);
  EXPECT_EQ(written(merged).find("INCLUDE"), std::string::npos);

  KaScaling unmerged;
  ASSERT_TRUE(unmerged.load(fixture("scaling_main.scl").c_str(), false));
  EXPECT_EQ(idsOf(unmerged), (std::vector<int>{1}));
  ASSERT_EQ(unmerged.includes().count(), 1);
  // The stored include name is the sub file's full fixture path.
  EXPECT_EQ(unmerged.includes().at(0).fileName, fixture("scaling_sub.scl").c_str());
  EXPECT_EQ(unmerged.includes().at(0).bodyIdOffset, 20);
  EXPECT_TRUE(unmerged.mergeIncludes());
  // Merging later with mergeIncludes gives the same set as merging at load.
  EXPECT_TRUE(unmerged == merged);

  // Offset -1 places the included bodies past the highest id so far; the same
  // file twice side by side is no cycle; the tag may be written in lower case.
  // Without an offset, body 1 clashes and nothing of the merge stays.
  TempDir dir;
  const std::string sub = fixture("scaling_sub.scl");
  const std::string file = dir / "main.scl";
  const struct {
    std::string includes;
    std::vector<int> ids;
    std::string messages;
  } cases[] = {
      {includeBlock(sub, -1), {1, 2, 3}, ""},
      {includeBlock(sub, 10, "include") + includeBlock(sub, -1), {1, 11, 12, 13, 14}, ""},
      {"INCLUDE {\n  FILE_NAME: " + sub + "\n}\n", {1},
       "Unable to read \"" + file +
           "\". | Unable to include sub-scaling. | Combining would result in two scalings for body 1"},
  };
  // Offset -1 puts the sub file's two bodies after the highest id so far: after body 1 they become
  // 2 and 3. In the second case they become 11 and 12 at offset 10, and then 13 and 14 at -1.
  for (const auto& c : cases) {
    writeFile(file, kHeader + record(1) + origin(1) + c.includes);
    KaScaling set;
    EXPECT_EQ(set.load(file.c_str(), true), c.messages.empty()) << c.includes;
    EXPECT_EQ(messages(), c.messages) << c.includes;
    // A failed load leaves the fresh set as it was: empty.
    EXPECT_EQ(idsOf(set), c.messages.empty() ? c.ids : std::vector<int>{}) << c.includes;
    EXPECT_EQ(set.includes().count(), 0) << c.includes;
    EXPECT_EQ(set.bodyCount(), c.messages.empty() ? int(c.ids.size()) : 0) << c.includes;
  }
}

TEST_F(KaScalingFileTest, AFailedIncludeLeavesALoadedSetAsItWasAndAReadSetAsRead) {
  TempDir dir;
  ScopedEnv dataDir(KtDataDirVarName().chars(), dir.path());
  const std::string var = KtDataDirVarName().chars();
  const std::string file = dir / "main.scl";
  writeFile(file, kHeader + record(1) + origin(1) + includeBlock("$" + var + "/missing.scl", 20));

  // A load leaves the set as it was before.
  KaScaling set;
  fillMarker(set);
  EXPECT_FALSE(set.load(file.c_str(), true));
  // The missing include's own messages sit under the include message and the file message. The $
  // reference has been resolved to the directory path.
  EXPECT_EQ(messages(), "Unable to read \"" + file + "\". | Unable to include sub-scaling. | Unable to open \"" +
                            (dir / "missing.scl") + "\". | File does not exist.");
  // After the failed load the set still holds exactly the marker: one body, id 9, with a count of
  // 7.
  EXPECT_TRUE(isMarker(set));

  // A read from a stream keeps what it read.
  std::ifstream in(file);
  EXPECT_FALSE(set.read(in, true));
  EXPECT_EQ(messages(), "Unable to include sub-scaling. | Unable to open \"" + (dir / "missing.scl") +
                            "\". | File does not exist.");
  // A read from a stream has no earlier state to return to, so body 1 and the include entry it
  // read stay.
  EXPECT_EQ(idsOf(set), (std::vector<int>{1}));
  ASSERT_EQ(set.includes().count(), 1);
  EXPECT_EQ(set.includes().at(0).fileName, (dir / "missing.scl").c_str());
  // The stored name is resolved, but writing turns it back into the $ reference with its offset of
  // 20.
  EXPECT_NE(written(set).find("INCLUDE {\n  FILE_NAME: $" + var + "/missing.scl\n  BODY_ID_OFFSET: 20\n}\n"),
            std::string::npos);
}

TEST_F(KaScalingFileTest, IncludeCyclesAndDepthAreRefused) {
  const std::string self = fixture("scaling_self.scl");
  KaScaling set;
  EXPECT_FALSE(set.load(self.c_str(), true));
  EXPECT_EQ(messages(), "Unable to read \"" + self + "\". | Unable to include sub-scaling. | Circular INCLUDE: \"" +
                            self + "\" is already being read.");

  // A chain of 40 files, each including the next: the guard stops it at its limit.
  TempDir dir;
  const int files = 40;
  for (int i = 0; i < files; ++i) {
    std::string next = i + 1 < files ? includeBlock(dir / ("f" + std::to_string(i + 1) + ".scl"), 0) : "";
    writeFile(dir / ("f" + std::to_string(i) + ".scl"), kHeader + next);
  }
  KaScaling chain;
  EXPECT_FALSE(chain.load((dir / "f0.scl").c_str(), true));
  std::string stacked = messages();
  // rfind with position 0 checks that the messages start with the outermost file's message.
  EXPECT_EQ(stacked.rfind("Unable to read \"" + (dir / "f0.scl") + "\". | Unable to include sub-scaling.", 0), 0u);
  const std::string innermost = "INCLUDE nested deeper than 32 files at \"" + (dir / "f32.scl") + "\".";
  ASSERT_GE(stacked.size(), innermost.size());
  // f0 to f31 are 32 files, so the 33rd, f32, is refused. Its message is the innermost one, at the
  // end.
  EXPECT_EQ(stacked.substr(stacked.size() - innermost.size()), innermost);
}

TEST_F(KaScalingFileTest, SaveRefusesWhatWouldNotReadBack) {
  TempDir dir;
  KaScaling set;
  set.addBodyScaling(body5());
  EXPECT_FALSE(set.save("/no/such/dir/x"));
  EXPECT_EQ(messages(), "File \"/no/such/dir/x\" is unwritable. | Parent directory \"/no/such/dir\" does not exist.");
  // Saving into a missing directory creates nothing at the target path.
  EXPECT_FALSE(std::filesystem::exists("/no/such/dir/x"));

  const std::string file = dir / "kept.scl";
  writeFile(file, "old contents\n");
  const struct {
    const char* name;
    void (*change)(KaScaling&);
    const char* message;
  } cases[] = {
      {"body 0", [](KaScaling& s) { s.addBodyScaling(KaBodyScaling()); },
       "The body scaling of body 0 cannot be written: body ids in a scaling file start at 1."},
      {"infinite scaling", [](KaScaling& s) { s.bodyScaling(5)->scaling.y = INFINITY; },
       "The body scaling of body 5 holds a value that is not a finite number."},
      {"NaN rotation", [](KaScaling& s) { s.bodyScaling(5)->rotation(2, 1) = std::nanf(""); },
       "The body scaling of body 5 holds a value that is not a finite number."},
      {"include name on two lines", [](KaScaling& s) { s.addInclude("/data/a\nb", 0); },
       "The INCLUDE of \"/data/a\\nb\" holds a line end, a brace, a final backslash or white space at an end, "
       "which cannot be written."},
      {"include without a name", [](KaScaling& s) { s.addInclude(KtStr(), 0); }, "No FILE_NAME specified."},
  };
  for (const auto& c : cases) {
    KaScaling bad;
    // Each case starts from a copy holding body 5 and adds one value that could not be read back.
    bad = set;
    c.change(bad);
    EXPECT_FALSE(bad.save(file.c_str())) << c.name;
    EXPECT_EQ(messages(), "Unable to save \"" + file + "\". | " + c.message) << c.name;
    // A refused save leaves the old file's contents as they were.
    EXPECT_EQ(readFile(file), "old contents\n") << c.name;

    std::ostringstream out;
    EXPECT_FALSE(bad.write(out)) << c.name;
    // write runs its checks before any output, so a refused set writes nothing to the stream and
    // returns false.
    EXPECT_EQ(out.str(), "") << c.name;
    EXPECT_EQ(messages(), c.message) << c.name;
  }
}

TEST_F(KaScalingFileTest, ReadersRefuseWhatIsNotARegularFile) {
  TempDir dir;
  std::string fifo = dir / "fifo.scl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that waits for a writer or reads without end never returns: the alarm ends the test.
  alarm(60);
  // A FIFO, a device that reads without end, and a directory are each refused by load, by
  // fileVersion and as an include target. The message is the oldest on the stack.
  for (const std::string& special : {fifo, std::string("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(special);
    KaScaling set;
    EXPECT_FALSE(set.load(special.c_str(), true));
    EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
    EXPECT_FALSE(KaScaling::fileVersion(special.c_str(), nullptr));
    EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
    writeFile(dir / "main.scl", kHeader + includeBlock(special, 0));
    EXPECT_FALSE(set.load((dir / "main.scl").c_str(), true));
    EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
  }
  // Cancels the alarm once the special files have all been refused.
  alarm(0);
}

TEST_F(KaScalingFileTest, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  KaScaling set;
  set.addBodyScaling(body5());
  std::string file = dir / "body5.scl";
  EXPECT_EQ(testsupport::saveTwiceOnAFullDisk(file, [&](const char* f) { return set.save(f); }),
            "Unable to save \"" + file + "\". | File too large");
  // After the failed save the directory holds only body5.scl, so the failed save leaves no other
  // file behind.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"body5.scl"});
}

TEST_F(KaScalingFileTest, IncludeDiamondStopsAtTheFileLimit) {
  // 31 files, each including the next one twice: read in full, 2^31 - 1 loads.
  TempDir dir;
  const int files = 31;
  auto name = [&](int k) { return dir / ("d" + std::to_string(k) + ".scl"); };
  for (int k = 0; k < files; ++k) {
    // Each file includes the next one twice, so the nesting stays at 31, under the depth limit.
    // Only the count of loaded files stops the read.
    std::string next = k + 1 < files ? includeBlock(name(k + 1), 0) + includeBlock(name(k + 1), 0) : "";
    writeFile(name(k), kHeader + next);
  }
  KaScaling set;
  alarm(120);
  EXPECT_FALSE(set.load(name(0).c_str(), true));
  alarm(0);
  // The count limit message is the oldest on the stack, so it was left before the outer files
  // added theirs.
  EXPECT_EQ(testsupport::takeOldestMessage(), "Too many INCLUDE files (more than 1000).");
}

}  // namespace ZTCL_TEST_FILE_ID

/*
 * Checks Kh3DData, a frame id plus a table of optional points numbered from 1, against its text
 * form: a three-line header carrying the frame id, then one "id x y z" line for each present
 * point. The helpers build a three-slot frame with slot 2 empty, render the table as a one-line
 * string, and read from in-memory text. The tests cover exact output, reading lines in any order,
 * deep copies, point id limits, and how each read or write failure is reported on the global
 * message stack. Every failed read leaves no points.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "defs/Kh3DData.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// "id=(x,y,z)" for every present point and "id=-" for an empty slot.
std::string slots(const Kh3DData& d) {
  std::ostringstream s;
  for (int i = 0; i < d.points.count(); ++i) {
    if (i > 0) s << " ";
    s << (i + 1) << "=";
    // points[i] is null for an empty slot; slot i is shown under id i + 1.
    if (const KtPoint* p = d.points[i])
      s << "(" << p->x << "," << p->y << "," << p->z << ")";
    else
      s << "-";
  }
  return s.str();
}

Kh3DData readText(const std::string& text) {
  Kh3DData d;
  std::istringstream in(text);
  // Any problem goes to the global message stack, which the tests then check with takeMessages.
  d.read(in);
  return d;
}

Kh3DData frame7() {
  Kh3DData d;
  d.frameId = 7;
  // Three empty slots come first. setPointXYZ and setPoint take 1-based ids, so ids 1 and 3 fill
  // the two ends and id 2 stays empty.
  d.appendEmptyPoint();
  d.appendEmptyPoint();
  d.appendEmptyPoint();
  d.setPointXYZ(1, 1, 2, 3);
  d.setPoint(3, KtPoint(0.5f, -1, 2.25f));
  return d;
}

// The three header lines of frame 9, reused as the start of hand-made inputs.
const std::string kHeader = " Global Coordinates\n Results for Field            9\n   Pt       X         Y         Z\n";

}  // namespace

TEST(Kh3DData, WritesTheFixedLayoutAndReadsItBack) {
  Kh3DData d = frame7();
  std::ostringstream out;
  d.write(out);
  // The output must match the fixture byte for byte.
  EXPECT_EQ(out.str(), readFile(fixturePath("3d_frame7.txt")));
  EXPECT_EQ(takeMessages(), "");

  Kh3DData back;
  back.load(fixturePath("3d_frame7.txt").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(back.frameId, 7);
  EXPECT_EQ(slots(back), "1=(1,2,3) 2=- 3=(0.5,-1,2.25)");
}

TEST(Kh3DData, NewAndClearedObjectsAreEmpty) {
  Kh3DData d = frame7();
  d.clear();
  // clear resets the frame id to 0 and drops every slot.
  EXPECT_EQ(d.frameId, 0);
  EXPECT_EQ(d.points.count(), 0);

  std::ostringstream out;
  // An empty object still writes the full header, with frame 0 padded in its field.
  Kh3DData().write(out);
  EXPECT_EQ(out.str(), " Global Coordinates\n Results for Field            0\n   Pt       X         Y         Z\n");
}

TEST(Kh3DData, CopiesAreDeep) {
  Kh3DData d = frame7();
  Kh3DData copy(d);
  Kh3DData assigned;
  assigned.frameId = 3;
  assigned.appendEmptyPoint();
  assigned.setPointXYZ(1, 9, 9, 9);
  assigned = d;
  // Changing the source after the copies are made shows that the copy and the assigned object hold
  // their own points.
  d.points[0]->x = 100;
  for (const Kh3DData* c : {&copy, &assigned}) {
    EXPECT_EQ(c->frameId, 7);
    EXPECT_EQ(slots(*c), "1=(1,2,3) 2=- 3=(0.5,-1,2.25)");
  }
  // Self-assignment must keep the points intact.
  assigned = assigned;
  EXPECT_EQ(slots(assigned), "1=(1,2,3) 2=- 3=(0.5,-1,2.25)");
}

TEST(Kh3DData, PointIdsOutsideTheTableAreRefused) {
  Kh3DData d;
  d.appendEmptyPoint();
  // With one slot, ids 2 and 0 both lie outside the table; each is refused, and the joined string
  // lists the newest message first.
  d.setPointXYZ(2, 1, 1, 1);
  d.setPointXYZ(0, 1, 1, 1);
  EXPECT_EQ(takeMessages(), "Invalid point id 0. | Invalid point id 2.");
  d.setPointXYZ(1, 1, 1, 1);
  d.setPointXYZ(1, 2, 2, 2);  // replaces without leaking
  EXPECT_EQ(slots(d), "1=(2,2,2)");

  EXPECT_TRUE(Kh3DData::checkPointId(1));
  // checkPointId accepts ids from 1 to kMaxPointId (100000) and reports one past that limit.
  EXPECT_TRUE(Kh3DData::checkPointId(Kh3DData::kMaxPointId));
  EXPECT_FALSE(Kh3DData::checkPointId(Kh3DData::kMaxPointId + 1L));
  EXPECT_EQ(takeMessages(), "Point id 100001 exceeds the limit of 100000.");
}

TEST(Kh3DData, ReadsPointLinesInAnyOrder) {
  Kh3DData d;
  d.load(fixturePath("3d_unordered.txt").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(d.frameId, 12);
  // The fixture fills ids 1, 3 and 7 out of order, and the gaps read as empty slots.
  EXPECT_EQ(slots(d), "1=(1,2,3) 2=- 3=(3,3,3) 4=- 5=- 6=- 7=(7,7.5,-7)");

  // Free-format numbers; a later line of the same id replaces the point.
  d = readText(kHeader + "2 1 1 1\n\n   2   4e1\t-0.25 6\n");
  // 4e1 reads as 40, a tab works as a separator, and the blank line between the point lines is
  // skipped.
  EXPECT_EQ(slots(d), "1=- 2=(40,-0.25,6)");

  // Ids beyond the first table size grow it; the end is cut to the highest id.
  d = readText(kHeader + "60 1 2 3\n1 0 0 0\n");
  EXPECT_EQ(d.points.count(), 60);
  EXPECT_EQ(takeMessages(), "");
}

TEST(Kh3DData, HeaderOnlyFilesHoldNoPoints) {
  // The column heading is the last line, without a line end.
  Kh3DData d;
  d.load(fixturePath("3d_no_points.txt").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(d.frameId, 42);
  EXPECT_EQ(d.points.count(), 0);

  // Text that is no number ends the points without a message.
  d = readText(kHeader + "1 1 2 3\nend of data\n2 5 5 5\n");
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(slots(d), "1=(1,2,3)");

  // So does a last point line without a line end.
  d = readText(kHeader + "1 1 2 3");
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(slots(d), "1=(1,2,3)");
}

TEST(Kh3DData, ReadFailuresLeaveTheObjectCleared) {
  struct Case {
    const char* name;
    std::string text;
    std::string messages;
    int frameId;
  };
  // Each case starts from the full frame 7. Only the case that fails after the frame id but before
  // any point keeps that id (9); every other failure leaves frame 0.
  const Case cases[] = {
      {"empty file", "", "Error reading header info.", 0},
      {"one header line", " Global Coordinates\n", "Error reading header info.", 0},
      {"short second line", " Global Coordinates\n Results", "Error reading header info.", 0},
      {"no frame id", " Global Coordinates\n Results for Field            x\n", "Error reading frame id.", 0},
      {"frame id too large", " Global Coordinates\n Results for Field            99999999999\n",
       "Error reading frame id.", 0},
      {"no column heading", " Global Coordinates\n Results for Field            9\n", "Error reading point header.",
       9},
      {"point id 0", kHeader + "1 1 2 3\n0 1 2 3\n", "Invalid point id 0.", 0},
      {"coordinate beyond float", kHeader + "1 1 2 3\n2 1 1e39 3\n", "Error reading coordinates for point 2.", 0},
      {"negative point id", kHeader + "-4 1 2 3\n", "Invalid point id -4.", 0},
      {"point id above the limit", kHeader + "1 1 2 3\n1000000000 1 2 3\n",
       "Point id 1000000000 exceeds the limit of 100000.", 0},
      {"point id beyond a long", kHeader + "99999999999999999999999 1 2 3\n",
       "Point id 9223372036854775807 exceeds the limit of 100000.", 0},
      {"missing z at the end", kHeader + "1 1 2 3\n5 1 2", "Error reading coordinates for point 5.", 0},
      {"text for a coordinate", kHeader + "3 1 y 3\n", "Error reading coordinates for point 3.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kh3DData d = frame7();
    std::istringstream in(c.text);
    d.read(in);
    EXPECT_EQ(takeMessages(), c.messages);
    EXPECT_EQ(d.frameId, c.frameId);
    EXPECT_EQ(d.points.count(), 0);
  }
}

TEST(Kh3DData, WriteAndReadKeepThePoints) {
  Kh3DData d;
  d.frameId = -3;
  // The table has 120 slots but only 2 and 117 are set, so the table read back ends at 117 because
  // only present points are written; the negative frame id must survive the round trip too.
  for (int i = 0; i < 120; ++i) d.appendEmptyPoint();
  d.setPointXYZ(2, 1234.5678f, -0.0004f, 1e-7f);
  d.setPointXYZ(117, -987.6543f, 0.0006f, 3);
  std::stringstream io;
  d.write(io);
  Kh3DData back;
  back.read(io);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(back.frameId, -3);
  ASSERT_EQ(back.points.count(), 117);
  for (int id : {2, 117}) {
    ASSERT_NE(back.points[id - 1], nullptr);
    // Three decimals where they read back as the same float, else the digits that do.
    EXPECT_EQ(back.points[id - 1]->x, d.points[id - 1]->x);
    EXPECT_EQ(back.points[id - 1]->y, d.points[id - 1]->y);
    EXPECT_EQ(back.points[id - 1]->z, d.points[id - 1]->z);
  }
  // Slot 1 was never set and reads back empty.
  EXPECT_EQ(back.points[0], nullptr);
}

TEST(Kh3DData, WriteFailuresAreReported) {
  // A stream buffer with no storage, so every character goes through overflow, which accepts the
  // first n characters and then returns eof; the stream fails at a chosen byte.
  struct FailAfter : std::streambuf {
    explicit FailAfter(size_t n) : left(n) {}
    int_type overflow(int_type c) override {
      if (left == 0) return traits_type::eof();
      --left;
      return c;
    }
    size_t left;
  };
  // Budgets are placed relative to the header length, so the stream runs out inside the header
  // lines, inside the frame id, just after the header, and deeper into the point lines.
  const size_t header = kHeader.size();
  struct Case {
    size_t budget;
    std::string message;
  };
  const Case cases[] = {
      {5, "Error writing header information."},
      {25, "Error writing header information."},
      {50, "Error writing frame id."},
      {header - 3, "Error writing header information."},
      {header + 3, "Error writing point id."},
      {header + 10, "Error writing point 1 coordinates."},
      {header + 40, "Error writing point 3 coordinates."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    FailAfter buf(c.budget);
    std::ostream out(&buf);
    // Each write gets a fresh frame and a fresh buffer; a single expected message shows the write
    // stops at its first failure.
    frame7().write(out);
    EXPECT_EQ(takeMessages(), c.message);
  }
}

TEST(Kh3DData, LoadAndSaveFiles) {
  TempDir dir;
  Kh3DData d = frame7();
  d.save((dir / "points.txt").c_str());
  EXPECT_EQ(takeMessages(), "");
  // save produces the same bytes as write does to a stream.
  EXPECT_EQ(readFile(dir / "points.txt"), readFile(fixturePath("3d_frame7.txt")));

  // A file that cannot be opened leaves the data as it was.
  d.load((dir / "missing.txt").c_str());
  EXPECT_EQ(takeMessages(), "Unable to open '" + (dir / "missing.txt") + "'.");
  EXPECT_EQ(d.frameId, 7);

  // Names are text, never formats.
  d.load((dir / "%s%n.txt").c_str());
  EXPECT_EQ(takeMessages(), "Unable to open '" + (dir / "%s%n.txt") + "'.");

  // The writable check speaks first and nothing is created.
  std::string lost = dir / "no/such/dir/points.txt";
  d.save(lost.c_str());
  std::string messages = takeMessages();
  EXPECT_EQ(messages.rfind("File \"" + lost + "\" is unwritable.", 0), 0u) << messages;
  EXPECT_FALSE(KtFileExists(lost.c_str()));

  // A write that fails on the way is an error.
  std::string full = dir / "full.txt";
  {
    // With the file size limit at 0 the write fails. The messages carry the system reason under
    // the file name, and no file is left behind.
    testsupport::FileSizeLimit noSpace(0);
    d.save(full.c_str());
  }
  EXPECT_EQ(takeMessages(), "Unable to write \"" + full + "\". | File too large | Error writing header information.");
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

}  // namespace ZTCL_TEST_FILE_ID

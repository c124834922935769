/*
 * Checks three parts of the bone and muscle code. Bone outline geometry is built by
 * KaComputeBonePoints and bounded by KaBone::boundingBox. The bone record starts with 'B' and the
 * muscle record with 'm', and both are checked for what their reads report when a field fails.
 * Muscle body ids are looked up and replaced. ids turns a muscle's body id list into a vector for
 * comparison.
 */
#include "model/KaBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "model/KaMuscle.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::written;
using testsupport::takeMessages;

namespace {


std::vector<int> ids(const KaMuscle& m) {
  std::vector<int> out;
  for (KtListReadCursor<int> c(&m.bodyIds); !c.atEnd(); c.next()) out.push_back(c.item());
  return out;
}

}  // namespace

TEST(KaBone, OutlineAroundASegment) {
  KtDArray<KtPoint> points;
  // With 4 sides and width 0.15, there is a ring of 4 points around each end, each point 0.15 from
  // the axis.
  KaComputeBonePoints(points, KtPoint(0, 0, 0), KtPoint(0, 0, 1), 4, 0.15f);
  ASSERT_EQ(points.count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 0.15, 1e-6) << i;
    EXPECT_EQ(points[i].z, i < 4 ? 0.0f : 1.0f) << i;
    // The corners lie at 45 degrees between the axes.
    EXPECT_NEAR(std::fabs(points[i].x), std::fabs(points[i].y), 1e-6) << i;
  }
  KaBone bone;
  bone.end = KtPoint(0, 0, 1);
  // Every bound starts at 9, so each one must be written. The order is x min, x max, y min, y max,
  // z min, z max.
  float box[6] = {9, 9, 9, 9, 9, 9};
  KaBone::boundingBox(bone, box[0], box[1], box[2], box[3], box[4], box[5], 4, 0.15f);
  // Corners at 45 degrees on radius 0.15 reach 0.15/√2 ≈ 0.106 along x and y.
  const float half = 0.15f / std::sqrt(2.0f);
  const float want[6] = {-half, half, -half, half, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], want[i], 1e-6) << i;
  EXPECT_NEAR(box[1], 0.106, 1e-3);

  // A point-like bone gets rings of 1.5 width below and above it.
  KaComputeBonePoints(points, KtPoint(1, 2, 3), KtPoint(1, 2, 3), 4, 0.15f);
  ASSERT_EQ(points.count(), 8);
  for (int i = 0; i < 8; ++i) {
    // 1.5 × 0.15 gives radius 0.225, and the rings lie at z = 3 ∓ 0.225, that is 2.775 and 3.225.
    EXPECT_NEAR(std::hypot(points[i].x - 1, points[i].y - 2), 0.225, 1e-6) << i;
    EXPECT_NEAR(points[i].z, i < 4 ? 2.775f : 3.225f, 1e-6) << i;
  }

  // A slanted bone: every point at the width from the axis, in the end planes.
  KtPoint a(1, -2, 0.5f), b(3, 1, -1);
  KaComputeBonePoints(points, a, b, 6, 0.2f);
  ASSERT_EQ(points.count(), 12);
  KtPoint d(b.x - a.x, b.y - a.y, b.z - a.z);
  for (int i = 0; i < 12; ++i) {
    const KtPoint& c = i < 6 ? a : b;
    KtPoint o(points[i].x - c.x, points[i].y - c.y, points[i].z - c.z);
    EXPECT_NEAR(KtLength(o), 0.2, 1e-5) << i;
    // A zero dot product puts each point in the plane through its end, perpendicular to the axis.
    EXPECT_NEAR(KtDot(o, d), 0, 1e-5) << i;
  }

  // Zero sides give no points at all.
  KaComputeBonePoints(points, a, b, 0, 0.2f);
  EXPECT_EQ(points.count(), 0);
}

TEST(KaBone, Record) {
  KaBone bone;
  bone.bodyId = 3;
  bone.materialId = 1;
  bone.start = KtPoint(0.5f, 1, 2);
  bone.end = KtPoint(-1, 0.1f, 4);
  std::string text = written(bone, true);
  EXPECT_EQ(text,
            "B  3  1\n"
            "0.500000  1.000000  2.000000  -1.000000  0.100000  4.000000\n");
  // substr(1) drops the record letter, which read does not consume.
  std::istringstream in(text.substr(1));
  KaBone back;
  back.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(written(back), written(bone));

  struct Row {
    const char* record;
    const char* messages;
  } rows[] = {
      {"x", "Unable to read body id."},
      {"1 x", "Unable to read material id."},
      {"1 2 0 0", "Unable to read first bone coordinate."},
      {"1 2 0 0 0 1 1 x", "Unable to read second bone coordinate."},
  };
  for (const Row& r : rows) {
    std::istringstream bad(r.record);
    KaBone b;
    b.read(bad);
    // Each row breaks a later field; the message names the field that failed.
    EXPECT_EQ(takeMessages(), r.messages) << r.record;
  }
}

TEST(KaMuscle, Record) {
  std::istringstream in(" 2 biceps\n  3  4\nB 1");
  KaMuscle m;
  m.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(m.materialId, 2);
  EXPECT_EQ(m.name, "biceps");
  EXPECT_EQ(ids(m), (std::vector<int>{3, 4}));
  std::string rest;
  in >> rest;
  // The read stops at the next record's letter and leaves it in the stream.
  EXPECT_EQ(rest, "B");
  EXPECT_EQ(written(m), "m 2 biceps\n  3  4\n");

  std::string longName(100, 'n');
  // A 100-character name with an inner blank must survive write and read whole.
  longName[50] = ' ';
  KaMuscle big;
  big.name = longName.c_str();
  big.materialId = 7;
  big.bodyIds.append(1);
  std::istringstream back(written(big).substr(1));
  KaMuscle again;
  again.read(back);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(again.name, longName.c_str());
  EXPECT_EQ(ids(again), std::vector<int>{1});

  KaMuscle copy(again);
  // The copy has its own body id list, so the original keeps 1.
  copy.replaceBodyId(1, 5);
  EXPECT_EQ(ids(copy), std::vector<int>{5});
  EXPECT_EQ(ids(again), std::vector<int>{1});
  EXPECT_EQ(copy.name, again.name);
}

TEST(KaMuscle, ReadCases) {
  struct Row {
    const char* record;
    const char* name;
    std::vector<int> ids;
    const char* messages;
  } rows[] = {
      {" 2   calf  \n\nnext", "calf", {}, ""},
      {" 2 calf\n 3 4", "calf", {3, 4}, ""},           // the last line needs no line end
      {" 2 calf\n\t3\t4\t\r\nB", "calf", {3, 4}, ""},  // tabs and a carriage return stay on their line
      {" 2 calf\n", "calf", {}, "Error reading muscle data."},
      {" 2 calf", "calf", {}, "Error reading muscle data."},
      {" 2\n3 4\n", "", {}, "Unable to read name for muscle data."},
      {" 2", "", {}, "Unable to read name for muscle data."},
      {" x calf\n", "", {}, "Unable to read material id for muscle data."},
      {" 2 calf\n 3 x\n", "calf", {3}, "Error reading body id for muscle."},
  };
  // A name line needs a following ids line, which may be empty. Ids read before a bad one are
  // kept, as the {3} row shows.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    std::istringstream in(r.record);
    KaMuscle m;
    m.read(in);
    EXPECT_EQ(takeMessages(), r.messages);
    EXPECT_EQ(m.name.isNull() ? "" : m.name.chars(), std::string(r.name));
    EXPECT_EQ(ids(m), r.ids);
  }
}

TEST(KaMuscle, BodyIds) {
  KaMuscle m;
  m.bodyIds.append(2);
  m.bodyIds.append(4);
  m.bodyIds.append(2);
  EXPECT_TRUE(m.hasBody(4));
  EXPECT_FALSE(m.hasBody(9));
  // Every matching id is replaced, not only the first.
  m.replaceBodyId(2, 9);
  EXPECT_EQ(ids(m), (std::vector<int>{9, 4, 9}));
  EXPECT_TRUE(m.hasBody(9));
  m.name = "a\nb";
  // The newline in the name is written as a blank, and the unset material id as -1.
  EXPECT_EQ(written(m), "m -1 a b\n  9  4  9\n");
}

}  // namespace ZTCL_TEST_FILE_ID
